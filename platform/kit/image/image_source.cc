/*
 * Turns encoded JPEG or PNG bytes, held in memory or read from a file, into an image of 8-bit
 * channels. Both kinds of source end in DecodeImageBytes, which picks a decoder by the leading
 * bytes and passes back its reason for failing. Each decoder reads the header, checks the pixel
 * limit, works out the byte count, allocates, and only then decodes, so an oversized header costs
 * no pixel memory. The filled PixelBuffer then passes ownership of its memory to the image's
 * container. A source keeps the last reason and clears it before each decode.
 */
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

// N is deduced from the array, 3 for JPEG and 8 for PNG. The length is tested first, so memcmp
// does not read past the end of shorter input.
template <size_t N>
bool StartsWith(const uint8_t* data, size_t size, const uint8_t (&prefix)[N]) {
  return size >= N && std::memcmp(data, prefix, N) == 0;
}

// Returns true iff a width x height image may be decoded under `options`;
// sets `*why` otherwise.
bool IsAcceptableSize(int64_t width, int64_t height,
                      const ImageSourceOptions& options, std::string* why) {
  // The int64_t parameters hold both the int sizes of TurboJPEG and the unsigned 32-bit ones of
  // libpng unchanged. Zero gets here when a header call succeeds without finding a frame, as with
  // a bare JPEG signature. Past this test both factors are positive, so the casts below keep their
  // values.
  if (width <= 0 || height <= 0) {
    *why = "its header is truncated or gives no pixels";
    return false;
  }
  // Each factor is below 2^32, so the product fits in 64 bits.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
      options.max_pixels) {
    *why = std::to_string(width) + " x " + std::to_string(height) +
           " exceeds the limit of " + std::to_string(options.max_pixels) +
           " pixels";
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
  // The nothrow form leaves data_ null when memory runs out, so callers must test data() before
  // decoding into it. The bytes start uninitialised; a decoder must fill them all before Release.
  explicit PixelBuffer(size_t size) : data_(new (std::nothrow) uint8_t[size]) {}
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  ~PixelBuffer() { delete[] data_; }

  uint8_t* data() const { return data_; }

  // Call once, after a complete decode. The exchange nulls data_, so the destructor deletes
  // nothing and the container's ArrayDeleter becomes the one to free the array; data() returns
  // null from then on.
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

// The decoders return the image, or an empty pointer with `*why` set.
nacre::ImagePtr DecodeJpeg(const uint8_t* data, size_t size,
                           const ImageSourceOptions& options,
                           std::string* why) {
  tjhandle handle = tjInitDecompress();
  if (!handle) {
    *why = std::string("the JPEG decoder cannot start (") +
           tjGetErrorStr2(nullptr) + ")";
    return nacre::ImagePtr();
  }
  // Destroys the handle on every return below. The error texts are copied into `*why` before that
  // happens, while the handle they come from still exists.
  struct HandleCloser {
    tjhandle handle;
    ~HandleCloser() { tjDestroy(handle); }
  } closer{handle};

  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size),
                          &width, &height, &subsampling, &colorspace) != 0) {
    *why = std::string("the JPEG data is truncated or damaged (") +
           tjGetErrorStr2(handle) + ")";
    return nacre::ImagePtr();
  }
  // Tested before the size, so an oversized CMYK file is reported as CMYK. YCCK is the transformed
  // form of the same four inks and is refused with it.
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
    *why =
        "a CMYK JPEG, whose colours the decoder does not convert (it takes "
        "greyscale, RGB and YCbCr ones)";
    return nacre::ImagePtr();
  }
  if (!IsAcceptableSize(width, height, options, why)) return nacre::ImagePtr();
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  size_t bytes = 0;
  if (!ComputePixelBytes("JPEG", nacre::Image::kRgb888, w, h, &bytes))
    return nacre::ImagePtr();
  PixelBuffer pixels(bytes);
  if (!pixels.data()) {
    *why = "out of memory for its " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels";
    return nacre::ImagePtr();
  }
  // Any warning (a truncated or damaged stream) fails the decode: a partly
  // grey panorama is no result.
  if (tjDecompress2(handle, data, static_cast<unsigned long>(size),
                    pixels.data(), width, /*pitch=*/0, height, TJPF_RGB,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    *why = std::string("the JPEG data is truncated or damaged (") +
           tjGetErrorStr2(handle) + ")";
    return nacre::ImagePtr();
  }
  return pixels.Release(nacre::Image::kRgb888, w, h);
}

nacre::ImagePtr DecodePng(const uint8_t* data, size_t size,
                          const ImageSourceOptions& options, std::string* why) {
  // libpng's simplified API wants the struct zeroed and the version set before the first call.
  // Once the begin call has succeeded, a return before png_image_finish_read must call
  // png_image_free; the begin call on failure, and the finish call in either case, release the
  // state themselves.
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    *why = std::string("the PNG data is truncated or damaged (") + png.message +
           ")";
    return nacre::ImagePtr();
  }
  if (!IsAcceptableSize(png.width, png.height, options, why)) {
    png_image_free(&png);
    return nacre::ImagePtr();
  }
  const bool has_alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const nacre::Image::Format format =
      has_alpha ? nacre::Image::kRgba8888 : nacre::Image::kRgb888;
  // Writing the format asks libpng to convert, so palette, greyscale and 16-bit files also come
  // out as 8-bit RGB or RGBA. It must be set before the finish call. Alpha is kept whenever the
  // file has it, so no background colour is needed there.
  png.format = has_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  size_t bytes = 0;
  if (!ComputePixelBytes("PNG", format, png.width, png.height, &bytes)) {
    png_image_free(&png);
    return nacre::ImagePtr();
  }
  PixelBuffer pixels(bytes);
  if (!pixels.data()) {
    *why = "out of memory for its " + std::to_string(png.width) + " x " +
           std::to_string(png.height) + " pixels";
    png_image_free(&png);
    return nacre::ImagePtr();
  }
  if (!png_image_finish_read(&png, /*background=*/nullptr, pixels.data(),
                             /*row_stride=*/0, /*colormap=*/nullptr)) {
    *why = std::string("the PNG data is truncated or damaged (") + png.message +
           ")";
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
    // DecodeImageBytes writes the error only on failure, so without this a success would still
    // show an earlier reason.
    last_error_.clear();
    return DecodeImageBytes(bytes_.data(), bytes_.size(), options_,
                            &last_error_);
  }
  std::string GetLastError() const override { return last_error_; }

 private:
  const std::vector<uint8_t> bytes_;
  const ImageSourceOptions options_;
  std::string last_error_;
};

// Holds just the path: the file is opened anew by each DecodeImage, so a later call sees the
// file's contents at that time.
class FileImageSource : public ImageSource {
 public:
  FileImageSource(std::string path, const ImageSourceOptions& options)
      : path_(std::move(path)), options_(options) {}

  nacre::ImagePtr DecodeImage() override {
    last_error_.clear();
    std::vector<uint8_t> bytes;
    if (!ReadFile(&bytes)) {
      // Logged before last_error_ is rewritten, because at this point it holds just ReadFile's
      // detail, either empty or starting with ": ", which continues the sentence after the quoted
      // path.
      LOG(ERROR) << "Cannot read image file \"" << path_ << "\"" << last_error_;
      last_error_ = "cannot read the file" + last_error_;
      return nacre::ImagePtr();
    }
    return DecodeImageBytes(bytes.data(), bytes.size(), options_, &last_error_);
  }
  std::string GetLastError() const override { return last_error_; }

 private:
  // Reads the whole file; false, with any detail in last_error_ (": ..."),
  // iff it cannot.
  bool ReadFile(std::vector<uint8_t>* bytes) {
    // Opening at the end makes tellg give the file size; the seek to 0 below is then needed before
    // reading.
    std::ifstream file(path_, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff size = file.tellg();
    // With the default limit this is 268435456 * 4 + 1048576 = 1074790400 bytes.
    const uint64_t max_size = options_.max_pixels * 4 + (uint64_t{1} << 20);
    if (size < 0 || static_cast<uint64_t>(size) > max_size) {
      last_error_ = ": its size " + std::to_string(size) + " exceeds " +
                    std::to_string(max_size) + " bytes";
      return false;
    }
    bytes->resize(static_cast<size_t>(size));
    file.seekg(0);
    // The stream turns false if fewer than `size` bytes arrive, for instance when the file shrank
    // after it was measured. An empty file reads successfully and is turned down later as "not a
    // JPEG or PNG stream".
    return static_cast<bool>(
        file.read(reinterpret_cast<char*>(bytes->data()), size));
  }

  const std::string path_;
  const ImageSourceOptions options_;
  std::string last_error_;
};

}  // namespace

nacre::ImagePtr DecodeImageBytes(const uint8_t* data, size_t size,
                                 const ImageSourceOptions& options,
                                 std::string* error) {
  std::string why;
  nacre::ImagePtr image;
  // The content decides, not a file name. Null data falls through to the last branch, whatever
  // `size` says.
  if (data && StartsWith(data, size, kJpegSignature)) {
    image = DecodeJpeg(data, size, options, &why);
  } else if (data && StartsWith(data, size, kPngSignature)) {
    image = DecodePng(data, size, options, &why);
  } else {
    why = "not a JPEG or PNG stream";
  }
  if (image) return image;
  LOG(ERROR) << "Cannot decode image: " << why;
  if (error) *error = why;
  return nacre::ImagePtr();
}

// Does not touch the file, so a missing path still gives a source, and the failure shows at
// DecodeImage.
std::unique_ptr<ImageSource> ImageSource::FromFile(
    const std::string& path, const ImageSourceOptions& options) {
  return std::make_unique<FileImageSource>(path, options);
}

std::unique_ptr<ImageSource> ImageSource::FromBytes(
    std::vector<uint8_t> bytes, const ImageSourceOptions& options) {
  return std::make_unique<MemoryImageSource>(std::move(bytes), options);
}

}  // namespace vr
