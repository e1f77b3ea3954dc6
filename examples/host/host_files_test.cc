// The host's file writes: whole files or none, with the reason of a failure.
// A full disk is stood in for by a file-size limit, which fails write() the
// same way part-way through a file (EFBIG instead of ENOSPC).
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "examples/host/atomic_file.h"
#include "examples/host/frame_writer.h"
#include "examples/host/panorama_file.h"
#include "examples/host/self_signed_certificate.h"
#include "gtest/gtest.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/nacre/scene/image.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_view.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using nacre::base_testing::ScopedFileSizeLimit;
using nacre::base_testing::ScopedTempDir;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteFileAtomically, ReplacesTheFileWholeWithItsMode) {
  const ScopedTempDir folder("host_files_");
  const std::string path = folder.path() + "/file";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "first", 0600, &error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, "second", 0644, &error)) << error;
  EXPECT_EQ(Contents(path), "second");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"file"});
}

TEST(WriteFileAtomically, FailureLeavesThePathAsItWasAndNoTemporaryFile) {
  struct Case {
    const char* what;
    std::string name;  // In the folder; "dir" is a folder with a file in it.
    size_t size;       // Of the contents; files are limited to 1000 bytes.
    std::string error;
  };
  const Case kCases[] = {
      {"a write that stops part-way", "file", 5000, ": File too large"},
      {"a rename onto a folder", "dir", 10, ": Is a directory"},
      {"a folder that is not there", "missing/file", 10,
       ": No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const ScopedTempDir folder("host_files_");
    const std::string path = folder.path() + "/" + c.name;
    std::ofstream(folder.path() + "/file") << "old";
    fs::create_directory(folder.path() + "/dir");
    std::ofstream(folder.path() + "/dir/inside") << "kept";
    std::string error;
    {
      ScopedFileSizeLimit limit(1000);
      EXPECT_FALSE(
          WriteFileAtomically(path, std::string(c.size, 'x'), 0644, &error));
    }
    EXPECT_EQ(error, "cannot write " + path + c.error);
    EXPECT_EQ(Contents(folder.path() + "/file"), "old");
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dir", "file"}));
  }
}

// A full disk while the panorama or the certificate is written leaves no
// file that a later run would take for a good one.
TEST(HostFiles, FullDiskLeavesNoPanoramaOrCertificate) {
  const ScopedTempDir folder("host_files_");
  const std::string pano = folder.path() + "/generated_pano.jpg";
  const std::string pem = folder.path() + "/endpoint_ca.pem";
  std::string error;
  std::unique_ptr<SelfSignedCertificate> identity =
      SelfSignedCertificate::Make(&error);
  ASSERT_TRUE(identity) << error;
  {
    ScopedFileSizeLimit limit(100);
    EXPECT_FALSE(WriteGeneratedPanorama(pano, 512, &error));
    EXPECT_EQ(error, "cannot write " + pano + ": File too large");
    EXPECT_FALSE(identity->WriteCertificatePem(pem, &error));
    EXPECT_EQ(error, "cannot write " + pem + ": File too large");
  }
  EXPECT_TRUE(folder.Names().empty());

  ASSERT_TRUE(WriteGeneratedPanorama(pano, 512, &error)) << error;
  ASSERT_TRUE(identity->WriteCertificatePem(pem, &error)) << error;
  EXPECT_EQ(Contents(pem).rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  struct stat status {};
  ASSERT_EQ(stat(pem.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A screen image of `width` x 64 pixels whose every pixel differs, so that
// its PNG grows with its width.
nacre::ImagePtr NoiseImage(uint32_t width) {
  nacre::ImagePtr image(new nacre::Image);
  const size_t size =
      nacre::Image::ComputeDataSize(nacre::Image::kRgb888, width, 64);
  auto* pixels = new uint8_t[size];
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    pixels[i] = static_cast<uint8_t>(state >> 24);
  }
  image->Set(nacre::Image::kRgb888, width, 64,
             nacre::DataContainer::Create<uint8_t>(
                 pixels, nacre::DataContainer::ArrayDeleter<uint8_t>, true,
                 image->GetAllocator()));
  return image;
}

// A full disk while a frame image or a HUD snapshot is written keeps the one
// an earlier run left, whole, and says why.
TEST(HostFiles, FullDiskKeepsTheFrameAndTheSnapshotOfAnEarlierRun) {
  const ScopedTempDir folder("host_files_");
  const std::string frame = folder.path() + "/frame_all_tiles.png";
  const std::string snapshot = folder.path() + "/hud_2_shown.png";
  const std::shared_ptr<UIView> view = Alloc<UIView>();
  view->initWithFrame(CGRectMake(0, 0, 300, 200));
  view->setBackgroundColor(UIColor::colorWithRed(0.2, 0.4, 0.6, 1));
  std::string error;
  ASSERT_TRUE(WriteFramePng(NoiseImage(8), frame, &error)) << error;
  ASSERT_TRUE(WritePNG(SnapshotView(view, 1), snapshot, &error)) << error;
  const std::string old_frame = Contents(frame);
  const std::string old_snapshot = Contents(snapshot);
  {
    ScopedFileSizeLimit limit(old_frame.size() + 100);
    EXPECT_FALSE(WriteFramePng(NoiseImage(256), frame, &error));
    EXPECT_EQ(error, "cannot write " + frame + ": File too large");
    std::string why;
    EXPECT_FALSE(WritePNG(SnapshotView(view, 4), snapshot, &why));
    EXPECT_EQ(why, "File too large");
  }
  EXPECT_TRUE(Contents(frame) == old_frame) << "the frame image changed";
  EXPECT_TRUE(Contents(snapshot) == old_snapshot) << "the snapshot changed";
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame_all_tiles.png",
                                             "hud_2_shown.png"}));
}

}  // namespace
}  // namespace host
