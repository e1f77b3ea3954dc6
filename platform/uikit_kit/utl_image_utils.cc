/*
 * Keeps images in one mutex-guarded map shared by the whole process, and derives stretch caps from
 * an image's size.
 */
#include "platform/uikit_kit/utl_image_utils.h"

#include <utility>

#include "platform/uikit/ui_application.h"

UTLImageCache& UTLImageCache::sharedCache() {
  // Never deleted, so threads still running at process exit can go on using it.
  static UTLImageCache* const cache = new UTLImageCache();
  return *cache;
}

std::shared_ptr<UIImage> UTLImageCache::imageForKey(
    const std::string& key) const {
  nacre::MutexLock lock(&mu_);
  auto it = images_.find(key);
  return it == images_.end() ? nullptr : it->second;
}

void UTLImageCache::setImage(std::shared_ptr<UIImage> image,
                             const std::string& key) {
  nacre::MutexLock lock(&mu_);
  if (image) {
    images_[key] = std::move(image);
  } else {
    images_.erase(key);
  }
}

void UTLImageCache::removeAllImages() {
  // Declared before the lock and so destroyed after it: the map's references are released with the
  // mutex free.
  std::map<std::string, std::shared_ptr<UIImage>> dropped;
  nacre::MutexLock lock(&mu_);
  dropped.swap(images_);
}

bool UTLIsPad() { return UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad; }

std::shared_ptr<UIImage> UTLStretchableImage(
    const std::shared_ptr<UIImage>& image) {
  if (!image) return nullptr;
  const CGSize size = image->size();
  // The casts truncate: a width of 21 gives a left cap of 10.
  return image->stretchableImageWithLeftCapWidth(
      static_cast<NSInteger>(size.width / 2),
      static_cast<NSInteger>(size.height / 2));
}
