// Resource bundles: folders of resources. The main bundle is the resources
// root (PlatformSettings::resources_root); a named bundle such as
// "PalvexKitCore.bundle" is a folder inside it. Strings come from string
// table files ("<table>.strings", default "Localizable") holding lines
//   "key" = "value";
// with \" \\ and \n escapes; comments (/* */ and //) are skipped.
//
// Thread safety: a bundle may be read from any thread once made; string
// tables are read on first use under a mutex.
#ifndef PLATFORM_UIKIT_NS_BUNDLE_H_
#define PLATFORM_UIKIT_NS_BUNDLE_H_

#include <map>
#include <memory>
#include <string>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/uikit/ns_object.h"

class NSBundle : public NSObject {
 public:
  // Returns the bundle of the resources root.
  static std::shared_ptr<NSBundle> mainBundle();
  // Returns the bundle at folder `path`, or null when there is no folder.
  static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

  const std::string& bundlePath() const { return path_; }
  // Returns the path of "<name>.<type>" in the bundle, or empty when there
  // is no such file.
  std::string pathForResource(const std::string& name,
                              const std::string& type) const;
  // Returns the text under `key` in string table `table` (empty:
  // "Localizable"); `value` when the key is missing (or the key itself
  // when `value` is empty).
  std::string localizedStringForKey(const std::string& key,
                                    const std::string& value,
                                    const std::string& table) const;

 private:
  using Table = std::map<std::string, std::string>;
  // Returns the table, reading it on first use.
  const Table& TableNamed(const std::string& table) const REQUIRES(mu_);

  std::string path_;
  mutable nacre::Mutex mu_;
  mutable std::map<std::string, Table> tables_ GUARDED_BY(mu_);
};

// Parses the text of a string table; malformed lines are skipped.
std::map<std::string, std::string> ParseStringTable(const std::string& text);

#endif  // PLATFORM_UIKIT_NS_BUNDLE_H_
