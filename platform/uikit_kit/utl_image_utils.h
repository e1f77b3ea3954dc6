// The UI utility package's image helpers: a shared in-memory image cache,
// the iPad test and stretchable images.
// Thread safety: the cache may be used from any thread; the rest is pure.
#ifndef PLATFORM_UIKIT_KIT_UTL_IMAGE_UTILS_H_
#define PLATFORM_UIKIT_KIT_UTL_IMAGE_UTILS_H_

#include <map>
#include <memory>
#include <string>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/uikit/ui_image.h"

class UTLImageCache {
 public:
  static UTLImageCache& sharedCache();

  // Returns the image stored under `key`, or null.
  std::shared_ptr<UIImage> imageForKey(const std::string& key) const;
  void setImage(std::shared_ptr<UIImage> image, const std::string& key);
  void removeAllImages();

 private:
  UTLImageCache() = default;
  mutable nacre::Mutex mu_;
  std::map<std::string, std::shared_ptr<UIImage>> images_ GUARDED_BY(mu_);
};

// True iff the device is an iPad.
bool UTLIsPad();
// Returns `image` stretchable about its centre: the caps are everything but
// the middle column and row. Null for a null image.
std::shared_ptr<UIImage> UTLStretchableImage(
    const std::shared_ptr<UIImage>& image);

#endif  // PLATFORM_UIKIT_KIT_UTL_IMAGE_UTILS_H_
