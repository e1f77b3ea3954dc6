/*
 * Checks the byte count computed for several image sizes, and that Set records the format and size
 * and shares the pixel container instead of copying it.
 */
#include "platform/nacre/scene/image.h"

#include <cstdint>

#include "gtest/gtest.h"

namespace nacre {
namespace {

TEST(Image, ComputesDataSizeWithoutOverflow) {
  struct Case {
    Image::Format format;
    uint32_t width;
    uint32_t height;
    size_t want;
  };
  // For example, 512 * 512 * 3 = 786432. The last case is 2^16 * 2^16 * 4 = 2^34, so it needs a
  // 64-bit size_t.
  const Case kCases[] = {
      {Image::kRgb888, 512, 512, 786432},
      {Image::kRgba8888, 3, 2, 24},
      {Image::kRgb888, 0, 100, 0},
      // 16 GiB: beyond 32 bits.
      {Image::kRgba8888, 65536, 65536, size_t{1} << 34},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(Image::ComputeDataSize(c.format, c.width, c.height), c.want);
  }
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
