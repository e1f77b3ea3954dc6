#include "pano/image_splitter_tile_provider.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/nacre/base/data_container.h"
#include "platform/nacre/base/logging.h"

namespace vr {
namespace {

int ImageInputTypeToTileType(ImageInputType input_type) {
  return input_type == ImageInputType::kMono ? kMono : kStereo;
}

// Copies the rectangle of `image` at (`x`, `y`) of `width` x `height` pixels,
// clipped to the image, into `buffer`, whose rows are `width` pixels long.
// The first `valid_height` rows of the copy belong to the panorama (one
// eye's, for stereo); the pixel column just past the copy and the row just
// past those rows repeat the last column and row, so that a linear filter
// reading up to the edge of the panorama's part blends only panorama pixels
// (the texture scale ends the sampled part there). Everything else
// outside the copied rectangle is zeroed, so that no stale heap memory
// reaches a texture. The source rows are taken to be of equal length without
// gaps. Offsets are 64-bit, so images of any size are safe.
void FillImageBuffer(const nacre::Image& image, int64_t x, int64_t y,
                     int64_t width, int64_t height, int64_t valid_height,
                     uint8_t* buffer) {
  const uint8_t* source = image.GetData()->GetData<uint8_t>();
  const uint64_t image_width = image.GetWidth();
  const uint64_t image_height = image.GetHeight();
  if (!source || image_width == 0 || image_height == 0) return;
  const uint64_t row_bytes = image.GetDataSize() / image_height;
  const uint64_t bytes_per_pixel = row_bytes / image_width;
  const uint64_t dst_stride = bytes_per_pixel * static_cast<uint64_t>(width);
  const uint64_t buffer_bytes = dst_stride * static_cast<uint64_t>(height);

  const int64_t copy_width =
      std::min(width, static_cast<int64_t>(image_width) - x);
  const int64_t copy_height =
      std::min(height, static_cast<int64_t>(image_height) - y);
  if (x < 0 || y < 0 || copy_width <= 0 || copy_height <= 0) {
    std::memset(buffer, 0, buffer_bytes);
    return;
  }
  const uint64_t copy_bytes =
      static_cast<uint64_t>(copy_width) * bytes_per_pixel;
  // The edge column repeated past the copy, iff the tile has room for it.
  const bool repeat_column = copy_width < width;
  const uint64_t row_end = copy_bytes + (repeat_column ? bytes_per_pixel : 0);

  uint64_t source_offset = row_bytes * static_cast<uint64_t>(y) +
                           bytes_per_pixel * static_cast<uint64_t>(x);
  uint64_t destination_offset = 0;
  for (int64_t row = 0; row < copy_height; ++row) {
    uint8_t* const out = buffer + destination_offset;
    std::memcpy(out, source + source_offset, copy_bytes);
    if (repeat_column) {
      std::memcpy(out + copy_bytes, out + copy_bytes - bytes_per_pixel,
                  bytes_per_pixel);
    }
    if (row_end < dst_stride)
      std::memset(out + row_end, 0, dst_stride - row_end);
    destination_offset += dst_stride;
    source_offset += row_bytes;
  }
  std::memset(buffer + destination_offset, 0,
              buffer_bytes - destination_offset);
  // The edge row repeated past the panorama's part: after the copy, or over
  // the other eye's first row that the copy ran on into.
  if (valid_height > 0 && valid_height <= copy_height &&
      valid_height < height) {
    std::memcpy(buffer + dst_stride * static_cast<uint64_t>(valid_height),
                buffer + dst_stride * static_cast<uint64_t>(valid_height - 1),
                dst_stride);
  }
}

// Returns the bytes of a `width` x `height` image of `format`, or 0 iff that
// many bytes cannot be addressed on this platform (32-bit Arm included).
size_t CheckedTileBytes(nacre::Image::Format format, uint32_t width,
                        uint32_t height) {
  const uint64_t bytes_per_pixel = nacre::Image::ComputeDataSize(format, 1, 1);
  const uint64_t pixels = uint64_t{width} * uint64_t{height};  // Below 2^64.
  if (bytes_per_pixel == 0 ||
      pixels > std::numeric_limits<uint64_t>::max() / bytes_per_pixel) {
    return 0;
  }
  const uint64_t bytes = pixels * bytes_per_pixel;
  if (bytes > static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max())) {
    return 0;
  }
  return static_cast<size_t>(bytes);
}

}  // namespace

ImageSplitterTileProvider::ImageSplitterTileProvider(
    std::unique_ptr<ImageSource> image_source, int tile_size,
    ImageInputType input_type)
    : image_source_(std::move(image_source)), tile_size_(tile_size) {
  // Set here and not in Init, which reads it to choose between the mono and stereo sizes.
  tile_config_.tile_type = ImageInputTypeToTileType(input_type);
}

ImageSplitterTileProvider::~ImageSplitterTileProvider() {
  // The decoded image is let go before the source it came from.
  image_.Reset();
  image_source_.reset();
}

bool ImageSplitterTileProvider::Init() {
  // A tile must be at least one pixel wide and high; a stereo tile is half
  // the tile size high.
  const int min_tile_size = tile_config_.tile_type == kStereo ? 2 : 1;
  if (tile_size_ < min_tile_size) {
    LOG(ERROR) << "Cannot split the image into tiles of " << tile_size_
               << " pixels: the tile size must be at least " << min_tile_size
               << (tile_config_.tile_type == kStereo ? " for a stereo image"
                                                     : "");
    return false;
  }
  image_ = image_source_ ? image_source_->DecodeImage() : nacre::ImagePtr();
  // An image without pixels cannot be cut; it counts as a failed decode.
  if (image_ && (image_->GetWidth() == 0 || image_->GetHeight() == 0 ||
                 !image_->GetData() || !image_->GetData()->GetData())) {
    image_.Reset();
  }
  if (!image_) {
    LOG(ERROR) << "Could not decode input image";
    return false;
  }
  const uint32_t width = image_->GetWidth();
  const uint32_t height = image_->GetHeight();
  LOG(INFO) << "Decoded original tile image. Size " << width << " x " << height;

  tile_config_.tile_width = tile_size_;
  tile_config_.image_width = static_cast<int>(width);
  if (tile_config_.tile_type == kStereo) {
    tile_config_.image_height = static_cast<int>(height / 2);
    tile_config_.tile_height = tile_size_ / 2;
  } else {
    tile_config_.image_height = static_cast<int>(height);
    tile_config_.tile_height = tile_size_;
  }
  // Clamped against the full decoded height, both eyes for stereo.
  tile_config_.tile_height =
      std::min(tile_config_.tile_height, static_cast<int>(height));
  tile_config_.num_tiles_x =
      static_cast<int>(std::ceil(static_cast<float>(tile_config_.image_width) /
                                 static_cast<float>(tile_config_.tile_width)));
  tile_config_.num_tiles_y =
      static_cast<int>(std::ceil(static_cast<float>(tile_config_.image_height) /
                                 static_cast<float>(tile_config_.tile_height)));
  LOG(INFO) << "Num tiles " << tile_config_.num_tiles_x << " x "
            << tile_config_.num_tiles_y;
  return true;
}

bool ImageSplitterTileProvider::GetTile(const TileCoord& coord,
                                        Tile* tile) const {
  tile->tile_type = tile_config_.tile_type;
  tile->coord = coord;
  if (!FillTileImage(coord, 0, &tile->left_image)) return false;
  if (tile->tile_type == kStereo &&
      !FillTileImage(coord, static_cast<int>(image_->GetHeight() / 2),
                     &tile->right_image)) {
    tile->left_image.Reset();
    return false;
  }
  return true;
}

bool ImageSplitterTileProvider::FillTileImage(const TileCoord& coord,
                                              int row_offset,
                                              nacre::ImagePtr* out) const {
  const nacre::Image::Format format = image_->GetFormat();
  const auto width = static_cast<uint32_t>(tile_config_.tile_width);
  const auto height = static_cast<uint32_t>(tile_config_.tile_height);
  // The worker thread runs this: an allocation that fails must fail the
  // tile, not throw out of the thread.
  const size_t bytes = CheckedTileBytes(format, width, height);
  auto* pixels = bytes == 0 ? nullptr : new (std::nothrow) uint8_t[bytes];
  if (pixels == nullptr) {
    LOG(ERROR) << "Cannot allocate the " << width << " x " << height
               << " pixels of tile " << coord.x << " " << coord.y;
    return false;
  }
  const int64_t x = int64_t{coord.x} * tile_config_.tile_width;
  const int64_t y = int64_t{coord.y} * tile_config_.tile_height + row_offset;
  // The rows of the tile inside this eye's panorama.
  const int64_t valid_height = std::min<int64_t>(
      height, int64_t{row_offset} + tile_config_.image_height - y);
  FillImageBuffer(*image_, x, y, width, height, valid_height, pixels);

  out->Reset(new nacre::Image);
  (*out)->Set(format, width, height,
              nacre::DataContainer::Create<uint8_t>(
                  pixels, nacre::DataContainer::ArrayDeleter<uint8_t>,
                  /*is_wipeable=*/true, image_->GetAllocator()));
  return true;
}

}  // namespace vr
