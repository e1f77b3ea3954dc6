#include "platform/kit/image/image_source.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <fstream>
#include <new>
#include <utility>

#include "platform/nacre/base/data_container.h"
#include "platform/nacre/base/logging.h"

namespace vr {
namespace {

constexpr uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t kPngSignature[] = {0x89, 'P',  'N',  'G',
                                     '\r', '\n', 0x1A, '\n'};

template <size_t N>
bool StartsWith(const uint8_t* data, size_t size, const uint8_t (&prefix)[N]) {
  return size >= N && std::memcmp(data, prefix, N) == 0;
}

// Returns true iff a width x height image may be decoded under `options`;
// logs why not otherwise.
bool IsAcceptableSize(int64_t width, int64_t height,
                      const ImageSourceOptions& options) {
  if (width <= 0 || height <= 0) {
    LOG(ERROR) << "Cannot decode image: it has no pixels";
    return false;
  }
  // Each factor is below 2^32, so the product fits in 64 bits.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
      options.max_pixels) {
    LOG(ERROR) << "Cannot decode image: " << width << " x " << height
               << " exceeds the limit of " << options.max_pixels << " pixels";
    return false;
  }
  return true;
}

// Sets `*size` to the bytes of a width x height image of `format`; returns
// false after logging why when they do not fit in memory (on 32-bit targets
// from 4 GiB on), which the pixel limit alone does not rule out.
bool ComputePixelBytes(const char* codec, nacre::Image::Format format,
                       uint32_t width, uint32_t height, size_t* size) {
  if (nacre::Image::ComputeDataSize(format, width, height, size)) return true;
  LOG(ERROR) << "Cannot decode " << codec << ": " << width << " x " << height
             << " pixels do not fit in memory";
  return false;
}

// Pixel memory that becomes an image's container once it is filled.
class PixelBuffer {
 public:
  explicit PixelBuffer(size_t size) : data_(new (std::nothrow) uint8_t[size]) {}
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  ~PixelBuffer() { delete[] data_; }

  uint8_t* data() const { return data_; }

  nacre::ImagePtr Release(nacre::Image::Format format, uint32_t width,
                          uint32_t height) {
    nacre::ImagePtr image(new nacre::Image);
    image->Set(format, width, height,
               nacre::DataContainer::Create<uint8_t>(
                   std::exchange(data_, nullptr),
                   nacre::DataContainer::ArrayDeleter<uint8_t>, true,
                   image->GetAllocator()));
    return image;
  }

 private:
  uint8_t* data_;
};

nacre::ImagePtr DecodeJpeg(const uint8_t* data, size_t size,
                           const ImageSourceOptions& options) {
  tjhandle handle = tjInitDecompress();
  if (!handle) {
    LOG(ERROR) << "Cannot decode JPEG: " << tjGetErrorStr2(nullptr);
    return nacre::ImagePtr();
  }
  struct HandleCloser {
    tjhandle handle;
    ~HandleCloser() { tjDestroy(handle); }
  } closer{handle};

  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size),
                          &width, &height, &subsampling, &colorspace) != 0) {
    LOG(ERROR) << "Cannot decode JPEG: " << tjGetErrorStr2(handle);
    return nacre::ImagePtr();
  }
  if (!IsAcceptableSize(width, height, options)) return nacre::ImagePtr();
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  size_t bytes = 0;
  if (!ComputePixelBytes("JPEG", nacre::Image::kRgb888, w, h, &bytes))
    return nacre::ImagePtr();
  PixelBuffer pixels(bytes);
  if (!pixels.data()) {
    LOG(ERROR) << "Cannot decode JPEG: out of memory";
    return nacre::ImagePtr();
  }
  // Any warning (a truncated or damaged stream) fails the decode: a partly
  // grey panorama is no result.
  if (tjDecompress2(handle, data, static_cast<unsigned long>(size),
                    pixels.data(), width, /*pitch=*/0, height, TJPF_RGB,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    LOG(ERROR) << "Cannot decode JPEG: " << tjGetErrorStr2(handle);
    return nacre::ImagePtr();
  }
  return pixels.Release(nacre::Image::kRgb888, w, h);
}

nacre::ImagePtr DecodePng(const uint8_t* data, size_t size,
                          const ImageSourceOptions& options) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    LOG(ERROR) << "Cannot decode PNG: " << png.message;
    return nacre::ImagePtr();
  }
  if (!IsAcceptableSize(png.width, png.height, options)) {
    png_image_free(&png);
    return nacre::ImagePtr();
  }
  const bool has_alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const nacre::Image::Format format =
      has_alpha ? nacre::Image::kRgba8888 : nacre::Image::kRgb888;
  png.format = has_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  size_t bytes = 0;
  if (!ComputePixelBytes("PNG", format, png.width, png.height, &bytes)) {
    png_image_free(&png);
    return nacre::ImagePtr();
  }
  PixelBuffer pixels(bytes);
  if (!pixels.data()) {
    LOG(ERROR) << "Cannot decode PNG: out of memory";
    png_image_free(&png);
    return nacre::ImagePtr();
  }
  if (!png_image_finish_read(&png, /*background=*/nullptr, pixels.data(),
                             /*row_stride=*/0, /*colormap=*/nullptr)) {
    LOG(ERROR) << "Cannot decode PNG: " << png.message;
    return nacre::ImagePtr();
  }
  return pixels.Release(format, png.width, png.height);
}

class MemoryImageSource : public ImageSource {
 public:
  MemoryImageSource(std::vector<uint8_t> bytes,
                    const ImageSourceOptions& options)
      : bytes_(std::move(bytes)), options_(options) {}

  nacre::ImagePtr DecodeImage() override {
    return DecodeImageBytes(bytes_.data(), bytes_.size(), options_);
  }

 private:
  const std::vector<uint8_t> bytes_;
  const ImageSourceOptions options_;
};

class FileImageSource : public ImageSource {
 public:
  FileImageSource(std::string path, const ImageSourceOptions& options)
      : path_(std::move(path)), options_(options) {}

  nacre::ImagePtr DecodeImage() override {
    std::vector<uint8_t> bytes;
    if (!ReadFile(&bytes)) return nacre::ImagePtr();
    return DecodeImageBytes(bytes.data(), bytes.size(), options_);
  }

 private:
  bool ReadFile(std::vector<uint8_t>* bytes) const {
    std::ifstream file(path_, std::ios::binary | std::ios::ate);
    if (!file) {
      LOG(ERROR) << "Cannot read image file \"" << path_ << "\"";
      return false;
    }
    const std::streamoff size = file.tellg();
    const uint64_t max_size = options_.max_pixels * 4 + (uint64_t{1} << 20);
    if (size < 0 || static_cast<uint64_t>(size) > max_size) {
      LOG(ERROR) << "Cannot read image file \"" << path_ << "\": its size "
                 << size << " exceeds " << max_size << " bytes";
      return false;
    }
    bytes->resize(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes->data()), size)) {
      LOG(ERROR) << "Cannot read image file \"" << path_ << "\"";
      return false;
    }
    return true;
  }

  const std::string path_;
  const ImageSourceOptions options_;
};

}  // namespace

nacre::ImagePtr DecodeImageBytes(const uint8_t* data, size_t size,
                                 const ImageSourceOptions& options) {
  if (data && StartsWith(data, size, kJpegSignature))
    return DecodeJpeg(data, size, options);
  if (data && StartsWith(data, size, kPngSignature))
    return DecodePng(data, size, options);
  LOG(ERROR) << "Cannot decode image: not a JPEG or PNG stream";
  return nacre::ImagePtr();
}

std::unique_ptr<ImageSource> ImageSource::FromFile(
    const std::string& path, const ImageSourceOptions& options) {
  return std::make_unique<FileImageSource>(path, options);
}

std::unique_ptr<ImageSource> ImageSource::FromBytes(
    std::vector<uint8_t> bytes, const ImageSourceOptions& options) {
  return std::make_unique<MemoryImageSource>(std::move(bytes), options);
}

}  // namespace vr
