/*
 * Checks the decoders against images encoded at run time: pixel values and layout, the reason
 * given for each kind of bad input, the pixel limit, and reading from disk. Bad inputs are made by
 * cutting or overwriting valid streams, including the size fields of a JPEG header, so that tiny
 * data can claim a huge picture. Failures are checked twice, through GetLastError and through the
 * captured log, because callers may rely on either.
 */
#include "platform/kit/image/image_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "platform/kit/image/testing/test_images.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"

namespace vr {
namespace {

using image_testing::EncodeJpeg;
using image_testing::EncodePng;
using image_testing::MakePattern;
using nacre::ScopedLogCapture;

// Returns the largest difference between two byte arrays of equal size.
int MaxDifference(const uint8_t* a, const uint8_t* b, size_t size) {
  int worst = 0;
  // The bytes are promoted to int before the subtraction, so 10 - 12 gives -2 and counts as 2
  // instead of wrapping.
  for (size_t i = 0; i < size; ++i)
    worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

TEST(ImageSource, DecodesJpegAndPngIntoUniformRows) {
  constexpr int kWidth = 48, kHeight = 20;
  struct Case {
    const char* name;
    int channels;
    std::vector<uint8_t> encoded;
    nacre::Image::Format format;
    // The largest allowed difference per byte: JPEG is lossy even at quality 100, while PNG must
    // match exactly.
    int tolerance;
  };
  const std::vector<uint8_t> rgb = MakePattern(kWidth, kHeight, 3);
  const std::vector<uint8_t> rgba = MakePattern(kWidth, kHeight, 4);
  const Case kCases[] = {
      {"jpeg", 3, EncodeJpeg(rgb, kWidth, kHeight, 100), nacre::Image::kRgb888,
       3},
      {"png rgb", 3, EncodePng(rgb, kWidth, kHeight, 3), nacre::Image::kRgb888,
       0},
      {"png rgba", 4, EncodePng(rgba, kWidth, kHeight, 4),
       nacre::Image::kRgba8888, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The encoders report failure as an empty vector, which would otherwise look like a decoder
    // fault.
    ASSERT_FALSE(c.encoded.empty());
    // The source is a temporary that dies at the end of this statement, so the checks below also
    // show that the image does not depend on its source.
    nacre::ImagePtr image =
        ImageSource::FromBytes(c.encoded, ImageSourceOptions())->DecodeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), c.format);
    EXPECT_EQ(image->GetWidth(), static_cast<uint32_t>(kWidth));
    EXPECT_EQ(image->GetHeight(), static_cast<uint32_t>(kHeight));
    // 48 * 20 * 3 = 2880 bytes for RGB and 3840 for RGBA. Equality means the rows have no padding,
    // and it keeps the comparison below within both arrays.
    ASSERT_EQ(image->GetDataSize(),
              static_cast<size_t>(kWidth) * kHeight * c.channels);
    const std::vector<uint8_t>& want = c.channels == 3 ? rgb : rgba;
    EXPECT_LE(MaxDifference(image->GetData()->GetData<uint8_t>(), want.data(),
                            want.size()),
              c.tolerance);
  }
}

TEST(ImageSource, GivesAnEmptyResultForBadInput) {
  const std::vector<uint8_t> rgb = MakePattern(64, 64, 3);
  const std::vector<uint8_t> jpeg = EncodeJpeg(rgb, 64, 64, 90);
  const std::vector<uint8_t> png = EncodePng(rgb, 64, 64, 3);
  std::vector<uint8_t> png_bad_crc = png;
  // XOR with a nonzero value is certain to change the byte, whatever it was, while the length
  // stays the same.
  png_bad_crc[png_bad_crc.size() / 2] ^= 0x55;
  const std::vector<uint8_t> jpeg_cmyk =
      EncodeJpeg(MakePattern(64, 64, 4), 64, 64, 90, /*cmyk=*/true);
  std::vector<uint8_t> jpeg_garbled = jpeg;
  // The last two bytes, the end-of-image marker, are kept, so this stream is damaged inside rather
  // than cut short like the truncated case.
  for (size_t i = jpeg.size() / 3; i < jpeg.size() - 2; ++i)
    jpeg_garbled[i] = 0xFF;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;  // How the reason starts.
  };
  // The two bare signatures fail at different steps: the JPEG header call succeeds but yields no
  // size, so the size check refuses it, whereas libpng already rejects the PNG in its begin call.
  const Case kCases[] = {
      {"empty", {}, "not a JPEG or PNG stream"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a JPEG or PNG stream"},
      {"jpeg signature only",
       {0xFF, 0xD8, 0xFF},
       "its header is truncated or gives no pixels"},
      {"png signature only",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
       "the PNG data is truncated or damaged ("},
      {"jpeg truncated",
       std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
       "the JPEG data is truncated or damaged ("},
      {"jpeg garbled", jpeg_garbled, "the JPEG data is truncated or damaged ("},
      {"jpeg cmyk", jpeg_cmyk,
       "a CMYK JPEG, whose colours the decoder does not convert (it takes "
       "greyscale, RGB and YCbCr ones)"},
      {"png truncated",
       std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
       "the PNG data is truncated or damaged ("},
      {"png bad crc", png_bad_crc, "the PNG data is truncated or damaged ("},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    const std::unique_ptr<ImageSource> source =
        ImageSource::FromBytes(c.bytes, ImageSourceOptions());
    EXPECT_FALSE(source->DecodeImage());
    const std::string why = source->GetLastError();
    // rfind with position 0 matches only at the start, making this a prefix test. The library's
    // own wording follows the opening bracket and is left unchecked.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    EXPECT_TRUE(log.Contains(nacre::LogSeverity::kError,
                             "Cannot decode image: " + why));
  }
  // A success clears the reason.
  const std::unique_ptr<ImageSource> good =
      ImageSource::FromBytes(png, ImageSourceOptions());
  EXPECT_TRUE(good->DecodeImage());
  EXPECT_EQ(good->GetLastError(), "");
}

// Overwrites the 16-bit big-endian value at `offset`.
void PutBigEndian16(std::vector<uint8_t>* bytes, size_t offset, int value) {
  (*bytes)[offset] = static_cast<uint8_t>(value >> 8);
  (*bytes)[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

// Returns the offset of the first JPEG start-of-frame segment's height field.
size_t FindJpegFrameHeight(const std::vector<uint8_t>& jpeg) {
  // Starts after the two-byte start-of-image marker and looks for FF C0 (baseline) or FF C1
  // (extended sequential). Marker, segment length and precision take 2 + 2 + 1 bytes, so the
  // height is at i + 5 and the width at i + 7; the loop bound keeps both inside the data.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1))
      return i + 5;
  }
  // Cannot be mistaken for a real offset, as the smallest one is 7.
  return 0;
}

TEST(ImageSource, RefusesImagesBeyondTheLimitFromTheirHeaders) {
  const std::vector<uint8_t> rgb = MakePattern(20, 10, 3);
  ImageSourceOptions small;
  // The image has 20 * 10 = 200 pixels: a limit of 199 is one too few, and a limit of exactly 200
  // must still accept it.
  small.max_pixels = 199;
  ImageSourceOptions exact;
  exact.max_pixels = 200;
  for (const std::vector<uint8_t>& encoded :
       {EncodeJpeg(rgb, 20, 10, 90), EncodePng(rgb, 20, 10, 3)}) {
    ScopedLogCapture log;
    const std::unique_ptr<ImageSource> source =
        ImageSource::FromBytes(encoded, small);
    EXPECT_FALSE(source->DecodeImage());
    EXPECT_EQ(source->GetLastError(),
              "20 x 10 exceeds the limit of 199 pixels");
    EXPECT_TRUE(log.Contains(nacre::LogSeverity::kError,
                             "Cannot decode image: 20 x 10 exceeds the limit "
                             "of 199 pixels"));
    EXPECT_TRUE(ImageSource::FromBytes(encoded, exact)->DecodeImage());
  }

  // Headers that claim 60000 x 60000 pixels with a few bytes of data behind
  // them: refused by the default limit before anything is allocated.
  std::vector<uint8_t> jpeg = EncodeJpeg(rgb, 20, 10, 90);
  const size_t height_at = FindJpegFrameHeight(jpeg);
  ASSERT_NE(height_at, 0u);
  // 60000 fits the 16-bit field, whose maximum is 65535. The claimed 3600000000 pixels would take
  // 10800000000 bytes as RGB.
  PutBigEndian16(&jpeg, height_at, 60000);
  PutBigEndian16(&jpeg, height_at + 2, 60000);
  ScopedLogCapture log;
  EXPECT_FALSE(
      ImageSource::FromBytes(jpeg, ImageSourceOptions())->DecodeImage());
  EXPECT_TRUE(log.Contains(nacre::LogSeverity::kError,
                           "Cannot decode image: 60000 x 60000 exceeds the "
                           "limit of 268435456 pixels"));
}

TEST(ImageSource, RefusesAnImageThatDoesNotFitInMemory) {
  // 65500 x 21900 RGB pixels take 4303350000 bytes: beyond a 32-bit size_t,
  // within the raised limit of 2^31 pixels.
  if (sizeof(size_t) > 4) GTEST_SKIP() << "the size fits a 64-bit size_t";
  std::vector<uint8_t> jpeg = EncodeJpeg(MakePattern(20, 10, 3), 20, 10, 90);
  const size_t height_at = FindJpegFrameHeight(jpeg);
  ASSERT_NE(height_at, 0u);
  PutBigEndian16(&jpeg, height_at, 21900);
  PutBigEndian16(&jpeg, height_at + 2, 65500);
  ImageSourceOptions options;
  // 65500 * 21900 = 1434450000 pixels pass this limit of 2147483648, so the refusal has to come
  // from the byte count in ComputePixelBytes.
  options.max_pixels = uint64_t{1} << 31;
  ScopedLogCapture log;
  EXPECT_FALSE(ImageSource::FromBytes(jpeg, options)->DecodeImage());
  // This is the line ComputePixelBytes logs itself, naming the codec, and not the general "Cannot
  // decode image" one.
  EXPECT_TRUE(log.Contains(nacre::LogSeverity::kError,
                           "Cannot decode JPEG: 65500 x 21900 pixels do not "
                           "fit in memory"));
}

TEST(ImageSource, ReadsFiles) {
  const std::vector<uint8_t> rgb = MakePattern(16, 8, 3);
  const std::vector<uint8_t> png = EncodePng(rgb, 16, 8, 3);
  const nacre::base_testing::ScopedTempDir dir("image_source_test_");
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.path() + "/image.png";
  // O_EXCL makes the open fail if the file already exists, so the test cannot overwrite one.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, png.data(), png.size()),
            static_cast<ssize_t>(png.size()));
  close(fd);

  nacre::ImagePtr image =
      ImageSource::FromFile(path, ImageSourceOptions())->DecodeImage();
  // Removed once decoded, which lets the same path serve as the missing file below.
  std::remove(path.c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 16u);

  ScopedLogCapture log;
  const std::unique_ptr<ImageSource> missing =
      ImageSource::FromFile(path, ImageSourceOptions());
  EXPECT_FALSE(missing->DecodeImage());
  // An exact match, because a file that cannot be opened adds no detail after the text.
  EXPECT_EQ(missing->GetLastError(), "cannot read the file");
  EXPECT_TRUE(
      log.Contains(nacre::LogSeverity::kError,
                   std::string("Cannot read image file \"") + path + "\""));
}

}  // namespace
}  // namespace vr
