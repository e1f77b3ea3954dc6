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
#include "examples/host/panorama_file.h"
#include "examples/host/self_signed_certificate.h"
#include "gtest/gtest.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder, removed with everything in it at the end.
class ScopedFolder {
 public:
  ScopedFolder() {
    std::string pattern = ::testing::TempDir() + "host_files_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  ~ScopedFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::string path_;
};

// Caps the size of any file this process writes at `bytes` while it lives;
// a write past the cap fails with EFBIG (the signal it raises is ignored).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_handler_);
  }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteFileAtomically, ReplacesTheFileWholeWithItsMode) {
  ScopedFolder folder;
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
    ScopedFolder folder;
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
  ScopedFolder folder;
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

}  // namespace
}  // namespace host
