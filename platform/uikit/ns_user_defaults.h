// User defaults: boolean settings by key, kept in the file "user_defaults"
// in the user's config folder (PlatformSettings::config_dir), so they
// survive a restart of the program.
//
// File format: one line per key, "<key>\t<true|false>", with backslash,
// tab and line break in keys written as \\, \t and \n. Every change rewrites
// the file through a temporary file of a unique name and a rename, so
// nothing set is lost when the program stops and a failed write (a full
// disk) leaves the previous file and no temporary one.
//
// Thread safety: any thread; the values are guarded by a mutex.
#ifndef PLATFORM_UIKIT_NS_USER_DEFAULTS_H_
#define PLATFORM_UIKIT_NS_USER_DEFAULTS_H_

#include <map>
#include <memory>
#include <string>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/uikit/ns_object.h"

class NSUserDefaults : public NSObject {
 public:
  // Returns the shared defaults, read from the file on first use.
  static std::shared_ptr<NSUserDefaults> standardUserDefaults();
  // Drops the shared defaults; the next standardUserDefaults reads the file
  // again (what a restart of the program does).
  static void resetStandardUserDefaults();

  // Returns the value under `key`; false when absent.
  bool boolForKey(const std::string& key) const;
  // Stores `value` under `key` and writes the file. A write failure is
  // logged with its reason ("user defaults: cannot write <path>: <reason>");
  // the value stays set in memory.
  void setBool(bool value, const std::string& key);

  // Returns the path of the file.
  static std::string FilePath();

 private:
  // Reads the file into the values.
  void Load() EXCLUDES(mu_);
  // Writes the file; returns "" or why it failed (nothing is left behind).
  std::string WriteLocked() const REQUIRES(mu_);

  mutable nacre::Mutex mu_;
  std::map<std::string, bool> values_ GUARDED_BY(mu_);
};

#endif  // PLATFORM_UIKIT_NS_USER_DEFAULTS_H_
