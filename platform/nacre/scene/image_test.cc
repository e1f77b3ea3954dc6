#include "platform/nacre/scene/image.h"

#include <cstdint>
#include <limits>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

TEST(Image, ComputesDataSizeWithoutOverflow) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  // Expected sizes in 64 bits; the size must fit in size_t.
  struct Case {
    Image::Format format;
    uint32_t width;
    uint32_t height;
    uint64_t want;
    bool beyond_64_bits;
  };
  const Case kCases[] = {
      {Image::kRgb888, 512, 512, 786432, false},
      {Image::kRgba8888, 3, 2, 24, false},
      {Image::kRgb888, 0, 100, 0, false},
      // 4 GiB exactly: wraps to 0 in 32 bits.
      {Image::kRgba8888, 65536, 16384, uint64_t{1} << 32, false},
      // A JPEG header's 65500 x 21900: 8382704 bytes after a 32-bit wrap.
      {Image::kRgb888, 65500, 21900, 4303350000u, false},
      // 16 GiB.
      {Image::kRgba8888, 65536, 65536, uint64_t{1} << 34, false},
      {Image::kRgb888, kMax, kMax, 0, true},
      {Image::kRgba8888, kMax, 1u << 31, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const bool fits =
        !c.beyond_64_bits && c.want <= std::numeric_limits<size_t>::max();
    size_t size = 7;
    ASSERT_EQ(Image::ComputeDataSize(c.format, c.width, c.height, &size), fits);
    EXPECT_EQ(size, fits ? c.want : 7u);
    if (fits) {
      EXPECT_EQ(Image::ComputeDataSize(c.format, c.width, c.height), c.want);
    }
  }
}

TEST(ImageDeathTest, DataSizeThatDoesNotFitFailsTheCheck) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StderrLogSink sink;
  EXPECT_DEATH(
      {
        SetLogSink(&sink);
        Image::ComputeDataSize(Image::kRgb888, kMax, kMax);
      },
      "4294967295 x 4294967295 pixels do not fit in memory");
}

TEST(Image, SetSharesTheContainerAndReportsItsShape) {
  SharedPtr<Image> image(new Image);
  EXPECT_EQ(image->GetWidth(), 0u);
  EXPECT_FALSE(image->GetData());
  EXPECT_EQ(image->GetAllocator(), AllocationManager::GetDefaultAllocator());

  const size_t size = Image::ComputeDataSize(Image::kRgba8888, 4, 2);
  auto* pixels = new uint8_t[size];
  // The buffer comes from new[], so it is handed over together with the array deleter.
  DataContainerPtr data = DataContainer::Create<uint8_t>(
      pixels, DataContainer::ArrayDeleter<uint8_t>, true,
      image->GetAllocator());
  image->Set(Image::kRgba8888, 4, 2, data);

  EXPECT_EQ(image->GetFormat(), Image::kRgba8888);
  EXPECT_EQ(image->GetWidth(), 4u);
  EXPECT_EQ(image->GetHeight(), 2u);
  EXPECT_EQ(image->GetDataSize(), 32u);
  EXPECT_EQ(image->GetData()->GetData<uint8_t>(), pixels);
  // One reference is `data`, the other is the one the image holds.
  EXPECT_EQ(data->GetRefCount(), 2);
}

}  // namespace
}  // namespace nacre
