#include "pano/image_splitter_tile_provider.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "platform/nacre/base/data_container.h"
#include "platform/nacre/base/logging.h"

// A tile image that cannot be allocated is one of the cases under test; the
// address sanitizer must then return null as the allocator does, not stop.
extern "C" const char* __asan_default_options() {  // NOLINT
  return "allocator_may_return_null=1";
}

namespace vr {
namespace {

using nacre::Image;
using nacre::ImagePtr;
using nacre::LogSeverity;
using nacre::ScopedLogCapture;

// The RGB value of pixel (x, y) in a coordinate image: it names the pixel.
void PatternAt(uint32_t x, uint32_t y, uint8_t rgb[3]) {
  rgb[0] = static_cast<uint8_t>(x & 0xFF);
  rgb[1] = static_cast<uint8_t>(y & 0xFF);
  // Blue packs bits 8 to 11 of x into its low half and those of y into its high half, so colours
  // are unique while both coordinates stay below 4096. Pixel (3072, 300) gives 0x00, 0x2C, 0x1C.
  rgb[2] = static_cast<uint8_t>(((x >> 8) & 0xF) | ((y >> 8) & 0xF) << 4);
}

// Builds a kRgb888 image with three bytes per pixel and no padding between rows, the layout
// ExpectHoldsRectangle assumes when it reads a tile.
ImagePtr MakeCoordinateImage(uint32_t width, uint32_t height) {
  ImagePtr image(new Image);
  const size_t size = Image::ComputeDataSize(Image::kRgb888, width, height);
  auto* pixels = new uint8_t[size];
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      PatternAt(x, y, pixels + (size_t{y} * width + x) * 3);
  }
  // The pixels come from new[], so the container is given the array deleter; this function must
  // not delete them itself.
  image->Set(Image::kRgb888, width, height,
             nacre::DataContainer::Create<uint8_t>(
                 pixels, nacre::DataContainer::ArrayDeleter<uint8_t>, true,
                 image->GetAllocator()));
  return image;
}

// Hands out one prepared image (or none), as often as asked.
class FixedImageSource : public ImageSource {
 public:
  explicit FixedImageSource(ImagePtr image) : image_(std::move(image)) {}
  // Each call returns the same image, so its pixels are shared with the test and not painted
  // again. An empty pointer stands for a decoder that failed.
  ImagePtr DecodeImage() override { return image_; }

 private:
  ImagePtr image_;
};

// Leaves Init to the caller, so a test can start a log capture first or read the configuration
// before anything is decoded.
std::unique_ptr<ImageSplitterTileProvider> MakeProvider(
    ImagePtr image, int tile_size, ImageInputType input_type) {
  return std::make_unique<ImageSplitterTileProvider>(
      std::make_unique<FixedImageSource>(std::move(image)), tile_size,
      input_type);
}

// Expects the top-left `width` x `height` pixels of `tile` to be the source
// rectangle at (`x`, `y`) of a coordinate image.
void ExpectHoldsRectangle(const Image& tile, uint32_t x, uint32_t y,
                          uint32_t width, uint32_t height) {
  const uint8_t* pixels = tile.GetData()->GetData<uint8_t>();
  int mismatches = 0;
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t column = 0; column < width; ++column) {
      uint8_t want[3];
      PatternAt(x + column, y + row, want);
      // The stride is the tile's full width, not `width`: in an edge tile only 952 of 1024 columns
      // may be compared, yet the next row still starts 1024 pixels on.
      const uint8_t* got =
          pixels + (size_t{row} * tile.GetWidth() + column) * 3;
      // The count rises only when the bytes differ. The first three mismatches are reported one by
      // one and the rest only counted, so a shifted tile does not print thousands of failures.
      if (std::memcmp(got, want, 3) != 0 && ++mismatches <= 3) {
        ADD_FAILURE() << "tile pixel (" << column << ", " << row
                      << ") is not source pixel (" << x + column << ", "
                      << y + row << ")";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Tile counts round up: 3000 columns in tiles of 1024 need 3. Stereo input halves both the image
// height and the tile height, rounding down: 2049 rows give 1024 per eye, and tile size 511 gives
// 255 rows, so 511 rows per eye need 3 tile rows. The tile height is limited by the whole decoded
// height: 600 stereo rows leave it at 512 although one eye has only 300.
TEST(ImageSplitterTileProvider, CutsEachGeometryIntoTheExpectedGrid) {
  struct Case {
    const char* name;
    uint32_t width, height;
    int tile_size;
    ImageInputType input;
    // Filled by position in the table below. All fields of TileConfig are int, so reordering them
    // would shift the expected values without a compile error.
    TileConfig want;
  };
  // These locals hide the TileType enumerators of the same names within this test, so the table
  // writes the expected tile type as 1 or 2.
  const auto kStereo = ImageInputType::kStereoOverUnder;
  const auto kMono = ImageInputType::kMono;
  // Fields: num_tiles_x, num_tiles_y, tile_type, tile_width, tile_height,
  // image_width, image_height.
  const Case kCases[] = {
      {"mono 4096x2048/512",
       4096,
       2048,
       512,
       kMono,
       {8, 4, 1, 512, 512, 4096, 2048}},
      {"stereo 4096x4096/1024",
       4096,
       4096,
       1024,
       kStereo,
       {4, 4, 2, 1024, 512, 4096, 2048}},
      {"mono 3000x1500/1024",
       3000,
       1500,
       1024,
       kMono,
       {3, 2, 1, 1024, 1024, 3000, 1500}},
      {"mono 4096x300/512 clamps the height",
       4096,
       300,
       512,
       kMono,
       {8, 1, 1, 512, 300, 4096, 300}},
      {"stereo 4096x600/1024 clamps against both eyes",
       4096,
       600,
       1024,
       kStereo,
       {4, 1, 2, 1024, 512, 4096, 300}},
      {"stereo odd height",
       64,
       2049,
       64,
       kStereo,
       {1, 32, 2, 64, 32, 64, 1024}},
      {"stereo tile size 511",
       1022,
       1022,
       511,
       kStereo,
       {2, 3, 2, 511, 255, 1022, 511}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto provider = MakeProvider(MakeCoordinateImage(c.width, c.height),
                                 c.tile_size, c.input);
    // Must exist before Init runs, since it has to catch Init's messages. The logged size is that
    // of the whole decoded image, so stereo input reports both eyes' rows, unlike image_height.
    ScopedLogCapture log;
    ASSERT_TRUE(provider->Init());
    const TileConfig& got = provider->GetTileConfig();
    EXPECT_EQ(got.num_tiles_x, c.want.num_tiles_x);
    EXPECT_EQ(got.num_tiles_y, c.want.num_tiles_y);
    EXPECT_EQ(got.tile_type, c.want.tile_type);
    EXPECT_EQ(got.tile_width, c.want.tile_width);
    EXPECT_EQ(got.tile_height, c.want.tile_height);
    EXPECT_EQ(got.image_width, c.want.image_width);
    EXPECT_EQ(got.image_height, c.want.image_height);
    EXPECT_TRUE(
        log.Contains(LogSeverity::kInfo, "Decoded original tile image. Size " +
                                             std::to_string(c.width) + " x " +
                                             std::to_string(c.height)));
    EXPECT_TRUE(log.Contains(LogSeverity::kInfo,
                             "Num tiles " + std::to_string(got.num_tiles_x) +
                                 " x " + std::to_string(got.num_tiles_y)));
  }
}

// A tile to cut from a coordinate image of `width` x `height`.
struct TileCut {
  const char* name;
  uint32_t width, height;
  int tile_size;
  ImageInputType input;
  TileCoord coord;
};

TEST(ImageSplitterTileProvider, CopiesTheSourceRectanglesOfEachEye) {
  // A source rectangle: origin and copied size.
  struct Rect {
    uint32_t x, y, w, h;
  };
  struct Case {
    TileCut cut;
    Rect left, right;  // Of the left (or mono) and the right image.
  };
  const Case kCases[] = {
      {{"stereo tile (1, 2)", 4096, 4096, 1024,
        ImageInputType::kStereoOverUnder, TileCoord(1, 2)},
       {1024, 1024, 1024, 512},
       {1024, 3072, 1024, 512}},
      {{"mono edge tile (2, 1)", 3000, 1500, 1024, ImageInputType::kMono,
        TileCoord(2, 1)},
       {2048, 1024, 952, 476},
       {0, 0, 0, 0}},
      // The left image runs on into the right eye's rows (past the row
      // that repeats its own last one); the right one stops at the end of
      // the image.
      {{"short stereo", 4096, 600, 1024, ImageInputType::kStereoOverUnder,
        TileCoord(3, 0)},
       {3072, 0, 1024, 300},
       {3072, 300, 1024, 300}},
      {{"odd stereo height", 64, 2049, 64, ImageInputType::kStereoOverUnder,
        TileCoord(0, 0)},
       {0, 0, 64, 32},
       {0, 1024, 64, 32}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cut.name);
    auto provider = MakeProvider(MakeCoordinateImage(c.cut.width, c.cut.height),
                                 c.cut.tile_size, c.cut.input);
    ASSERT_TRUE(provider->Init());
    const TileConfig& config = provider->GetTileConfig();
    Tile tile;
    ASSERT_TRUE(provider->GetTile(c.cut.coord, &tile));
    EXPECT_EQ(tile.tile_type, config.tile_type);
    EXPECT_EQ(tile.coord.x, c.cut.coord.x);
    EXPECT_EQ(tile.coord.y, c.cut.coord.y);
    ASSERT_TRUE(tile.left_image);
    EXPECT_EQ(tile.left_image->GetWidth(),
              static_cast<uint32_t>(config.tile_width));
    EXPECT_EQ(tile.left_image->GetHeight(),
              static_cast<uint32_t>(config.tile_height));
    EXPECT_EQ(tile.left_image->GetFormat(), Image::kRgb888);
    ExpectHoldsRectangle(*tile.left_image, c.left.x, c.left.y, c.left.w,
                         c.left.h);
    if (config.tile_type == kStereo) {
      ASSERT_TRUE(tile.right_image);
      EXPECT_EQ(tile.right_image->GetHeight(),
                static_cast<uint32_t>(config.tile_height));
      ExpectHoldsRectangle(*tile.right_image, c.right.x, c.right.y, c.right.w,
                           c.right.h);
    } else {
      EXPECT_FALSE(tile.right_image);
    }
  }
}

// Frees a heap block of `size` bytes full of 0xAB, which the allocator hands
// out again for the next block of that size (under AddressSanitizer, new
// blocks are filled with a non-zero byte anyway).
void LeaveDirtyHeapBlock(size_t size) {
  // The volatile pointer keeps the compiler from dropping the allocation and the fill as unused.
  // Without the fill, fresh memory that happens to be zero could hide a missing clear.
  uint8_t* volatile block = new uint8_t[size];
  std::memset(block, 0xAB, size);
  delete[] block;
}

// Returns the RGB value that pixel (`column`, `row`) of a tile cut at
// (`x`, `y`) from a `width` x `height` coordinate image must hold, when the
// tile's eye ends at image row `eye_end`: the source pixel inside the image;
// in the column just right of the image the image's last column; in the row
// just below the eye the eye's last row; zero below and right of those (rows
// of the image past the eye stay the source's, the other eye's rows).
std::array<uint8_t, 3> ExpectedTilePixel(uint32_t width, uint32_t height,
                                         uint32_t x, uint32_t y,
                                         uint32_t eye_end, uint32_t column,
                                         uint32_t row) {
  uint32_t source_x = x + column;
  uint32_t source_y = y + row;
  if (source_x > width) return {0, 0, 0};
  if (source_x == width) source_x = width - 1;
  if (source_y == eye_end) {
    source_y = eye_end - 1;
  } else if (source_y >= height) {
    return {0, 0, 0};
  }
  std::array<uint8_t, 3> rgb;
  PatternAt(source_x, source_y, rgb.data());
  return rgb;
}

// The content of the tiles of the last column and row, beyond the panorama
// included: the texture scale ends the shown part at the panorama's edge,
// where a linear filter blends in the next column or row.
TEST(ImageSplitterTileProvider, RepeatsTheEdgePastThePanoramaAndZeroesTheRest) {
  // 10 x 6 in tiles of 4: tile (2, 1) holds 2 x 2 source pixels and tile
  // (0, 3) lies wholly below the image. The stereo image's eyes are 10 x 5:
  // the left eye's last tile row runs on into the right eye's rows.
  const TileCut kCases[] = {
      {"mono corner", 10, 6, 4, ImageInputType::kMono, TileCoord(2, 1)},
      {"mono below the image", 10, 6, 4, ImageInputType::kMono,
       TileCoord(0, 3)},
      {"mono exact fit", 8, 8, 4, ImageInputType::kMono, TileCoord(1, 1)},
      {"stereo last row", 10, 10, 8, ImageInputType::kStereoOverUnder,
       TileCoord(1, 1)},
  };
  for (const TileCut& c : kCases) {
    SCOPED_TRACE(c.name);
    auto provider = MakeProvider(MakeCoordinateImage(c.width, c.height),
                                 c.tile_size, c.input);
    ASSERT_TRUE(provider->Init());
    const TileConfig& config = provider->GetTileConfig();
    const auto tile_width = static_cast<uint32_t>(config.tile_width);
    const auto tile_height = static_cast<uint32_t>(config.tile_height);
    LeaveDirtyHeapBlock(
        Image::ComputeDataSize(Image::kRgb888, tile_width, tile_height));
    Tile tile;
    ASSERT_TRUE(provider->GetTile(c.coord, &tile));
    const bool stereo = config.tile_type == kStereo;
    const auto eye_height = static_cast<uint32_t>(config.image_height);
    for (int eye = 0; eye < (stereo ? 2 : 1); ++eye) {
      SCOPED_TRACE(eye == 0 ? "left or mono" : "right");
      const Image& image = eye == 0 ? *tile.left_image : *tile.right_image;
      const uint8_t* pixels = image.GetData()->GetData<uint8_t>();
      const uint32_t eye_start = eye == 0 ? 0 : c.height / 2;
      const uint32_t x = static_cast<uint32_t>(c.coord.x) * tile_width;
      const uint32_t y =
          eye_start + static_cast<uint32_t>(c.coord.y) * tile_height;
      int mismatches = 0;
      for (uint32_t row = 0; row < tile_height; ++row) {
        for (uint32_t column = 0; column < tile_width; ++column) {
          const std::array<uint8_t, 3> want = ExpectedTilePixel(
              c.width, c.height, x, y, eye_start + eye_height, column, row);
          const uint8_t* got = pixels + (size_t{row} * tile_width + column) * 3;
          if (std::memcmp(got, want.data(), 3) != 0 && ++mismatches <= 3) {
            ADD_FAILURE() << "pixel (" << column << ", " << row << ") is "
                          << int{got[0]} << " " << int{got[1]} << " "
                          << int{got[2]} << ", not " << int{want[0]} << " "
                          << int{want[1]} << " " << int{want[2]};
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST(ImageSplitterTileProvider, FailedDecodeKeepsTheDefaults) {
  // Two kinds of failure: no image at all, and an image object on which Set was never called.
  for (const ImagePtr& image : {ImagePtr(), ImagePtr(new Image)}) {
    auto provider = MakeProvider(image, 512, ImageInputType::kMono);
    ScopedLogCapture log;
    EXPECT_FALSE(provider->Init());
    EXPECT_TRUE(
        log.Contains(LogSeverity::kError, "Could not decode input image"));
    const TileConfig& config = provider->GetTileConfig();
    EXPECT_EQ(config.tile_type, kMono);
    EXPECT_EQ(config.num_tiles_x, 0);
    EXPECT_EQ(config.tile_width, 0);
    EXPECT_EQ(config.image_height, 0);
  }
}

// A tile size that cannot tile anything fails Init before decoding, with the
// configuration kept; the smallest sizes that can still work.
TEST(ImageSplitterTileProvider, TileSizesBelowOnePixelFailInit) {
  const auto kStereo = ImageInputType::kStereoOverUnder;
  const auto kMono = ImageInputType::kMono;
  struct Case {
    int tile_size;
    ImageInputType input;
    const char* error;  // Empty: Init succeeds.
  };
  const Case kCases[] = {
      {0, kMono,
       "Cannot split the image into tiles of 0 pixels: the tile size must be "
       "at least 1"},
      {-1, kMono,
       "Cannot split the image into tiles of -1 pixels: the tile size must be "
       "at least 1"},
      {std::numeric_limits<int>::min(), kStereo,
       "Cannot split the image into tiles of -2147483648 pixels: the tile size "
       "must be at least 2 for a stereo image"},
      {1, kStereo,
       "Cannot split the image into tiles of 1 pixels: the tile size must be "
       "at least 2 for a stereo image"},
      {1, kMono, ""},
      {2, kStereo, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tile_size);
    auto provider =
        MakeProvider(MakeCoordinateImage(8, 4), c.tile_size, c.input);
    ScopedLogCapture log;
    const bool ready = provider->Init();
    const TileConfig& config = provider->GetTileConfig();
    if (*c.error == '\0') {
      EXPECT_TRUE(ready);
      // 8 x 4 one-pixel tiles; 4 x 2 stereo tiles of 2 x 1 pixels.
      EXPECT_EQ(config.GetNumTiles(), c.input == kMono ? 32 : 8);
      continue;
    }
    EXPECT_FALSE(ready);
    EXPECT_TRUE(log.Contains(LogSeverity::kError, c.error));
    EXPECT_EQ(config.num_tiles_x, 0);
    EXPECT_EQ(config.tile_width, 0);
    EXPECT_EQ(config.tile_height, 0);
  }
}

// A tile far wider than the image asks for more memory than there is (here
// about 2^48 bytes): that tile fails with an error line, and no exception
// leaves GetTile, which runs on the renderable's worker thread.
TEST(ImageSplitterTileProvider, TileThatCannotBeAllocatedFailsItsFetch) {
  constexpr int kTileSize = std::numeric_limits<int>::max();
  for (const ImageInputType input :
       {ImageInputType::kMono, ImageInputType::kStereoOverUnder}) {
    SCOPED_TRACE(static_cast<int>(input));
    auto provider =
        MakeProvider(MakeCoordinateImage(1, 65536), kTileSize, input);
    ASSERT_TRUE(provider->Init());
    ScopedLogCapture log;
    Tile tile;
    EXPECT_FALSE(provider->GetTile(TileCoord(0, 0), &tile));
    EXPECT_FALSE(tile.left_image);
    EXPECT_FALSE(tile.right_image);
    EXPECT_TRUE(log.Contains(
        LogSeverity::kError,
        "Cannot allocate the 2147483647 x 65536 pixels of tile 0 0"));
  }
}

// Init is not called and the source is empty, because the tile type is already settled by the
// constructor. Integers are cast to the enum so that arbitrary values can be tried; only 1 may
// give mono tiles.
TEST(ImageSplitterTileProvider, EveryInputTypeButMonoIsStereo) {
  for (int input : {-1, 0, 1, 2, 7}) {
    SCOPED_TRACE(input);
    auto provider =
        MakeProvider(ImagePtr(), 512, static_cast<ImageInputType>(input));
    EXPECT_EQ(provider->GetTileConfig().tile_type,
              input == 1 ? kMono : kStereo);
  }
}

// An image of more than 2^31 bytes of pixel data, mapped without reserving
// memory: untouched pages read as zero and cost nothing.
class HugeImage {
 public:
  static constexpr uint32_t kWidth = 16384;  // 64 KiB per RGBA row.
  // 40000 rows of 65536 bytes make 2,621,440,000 bytes. Rows from 32768 on start at byte 2^31 or
  // later, where a signed 32-bit offset overflows.
  static constexpr uint32_t kHeight = 40000;

  HugeImage() {
    size_ = Image::ComputeDataSize(Image::kRgba8888, kWidth, kHeight);
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Leaves image_ empty, which the test takes as the signal to skip.
    if (memory == MAP_FAILED) return;
    pixels_ = static_cast<uint8_t*>(memory);
    image_.Reset(new Image);
    // munmap needs the length. The deleter captures a copy instead of `this`, because the image is
    // shared and may outlive this object.
    const size_t size = size_;
    image_->Set(Image::kRgba8888, kWidth, kHeight,
                nacre::DataContainer::Create<uint8_t>(
                    pixels_, [size](void* p) { munmap(p, size); }, false,
                    image_->GetAllocator()));
  }

  // Writes through the result change the image itself, as both use the same mapping. Valid only if
  // the mapping succeeded; otherwise pixels_ is null.
  uint8_t* PixelAt(uint32_t x, uint32_t y) {
    return pixels_ + (size_t{y} * kWidth + x) * 4;
  }
  const ImagePtr& image() const { return image_; }

 private:
  size_t size_ = 0;
  uint8_t* pixels_ = nullptr;
  ImagePtr image_;
};

TEST(ImageSplitterTileProvider, CutsTilesBeyondTwoGibibytesOfPixels) {
  HugeImage huge;
  if (!huge.image()) GTEST_SKIP() << "cannot map the address space";
  // Tile (3, 65) of 512 pixels starts at row 33280, byte 2.18e9 > 2^31.
  const TileCoord coord(3, 65);
  const uint32_t x0 = 3 * 512, y0 = 65 * 512;
  ASSERT_GT(size_t{y0} * HugeImage::kWidth * 4, size_t{1} << 31);
  // Marks lie on the tile's diagonal at rows 0, 37, ... 481, so an error in either the row or the
  // column offset misses them. They are written before GetTile, which copies the pixels.
  for (uint32_t row = 0; row < 512; row += 37) {
    uint8_t* pixel = huge.PixelAt(x0 + row, y0 + row);
    // The constant 1 and 2 set even the mark of row 0 apart from untouched zero memory.
    const uint8_t mark[4] = {1, static_cast<uint8_t>(row), 2,
                             static_cast<uint8_t>(row >> 8)};
    std::memcpy(pixel, mark, 4);
  }

  auto provider = MakeProvider(huge.image(), 512, ImageInputType::kMono);
  ASSERT_TRUE(provider->Init());
  Tile tile;
  ASSERT_TRUE(provider->GetTile(coord, &tile));
  const uint8_t* pixels = tile.left_image->GetData()->GetData<uint8_t>();
  for (uint32_t row = 0; row < 512; row += 37) {
    SCOPED_TRACE(row);
    const uint8_t* got = pixels + (size_t{row} * 512 + row) * 4;
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], static_cast<uint8_t>(row));
    EXPECT_EQ(got[2], 2);
    // The pixel left of each mark is untouched source memory: zero.
    if (row > 0) {
      // At row 0 this index would fall before the start of the tile's buffer.
      EXPECT_EQ(got[-4], 0);
    }
  }
}

}  // namespace
}  // namespace vr
