/*
 * Answers reads from a map in memory and mirrors that map to a text file on each change. The
 * shared object is made and loaded on first request, and loading takes the map's mutex while the
 * slot's mutex is held, so code holding the map's mutex must not ask for the shared object. Keys
 * are escaped on the way out and unescaped on the way in, which keeps one entry to one line.
 */
#include "platform/uikit/ns_user_defaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/nacre/base/atomic_file.h"
#include "platform/nacre/base/logging.h"
#include "platform/uikit/platform_settings.h"

namespace {

// The object standardUserDefaults returns, made on first use.
struct SharedDefaults {
  nacre::Mutex mu;
  std::shared_ptr<NSUserDefaults> defaults GUARDED_BY(mu);
};

SharedDefaults& SharedSlot() {
  static auto* const slot = new SharedDefaults();
  return *slot;
}

std::string EscapeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapeKey(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    // Any other escaped character stands for itself, which is also how a doubled backslash becomes
    // one.
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

// Creates `dir` and its parents; returns false iff it is not there after.
bool MakeDirs(const std::string& dir) {
  // The search starts at 1 so that a leading slash does not yield an empty first part: "/a/b"
  // makes "/a", then "/a/b".
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    // The result is ignored because a part that already exists fails too; the stat at the end
    // decides.
    mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
  struct stat info;
  return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string NSUserDefaults::FilePath() {
  return ResolvedConfigDir() + "/user_defaults";
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
  SharedDefaults& slot = SharedSlot();
  nacre::MutexLock lock(&slot.mu);
  if (!slot.defaults) {
    slot.defaults = std::make_shared<NSUserDefaults>();
    slot.defaults->Load();
  }
  return slot.defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
  // Declared before the lock, so it is destroyed after the unlock and the old object is released
  // outside the slot's mutex. Callers that still hold it keep a working object.
  std::shared_ptr<NSUserDefaults> dropped;
  SharedDefaults& slot = SharedSlot();
  nacre::MutexLock lock(&slot.mu);
  dropped.swap(slot.defaults);
}

void NSUserDefaults::Load() {
  std::ifstream in(FilePath());
  std::string line;
  nacre::MutexLock lock(&mu_);
  while (std::getline(in, line)) {
    // EscapeKey leaves no raw tab in a key, so the last tab is the separator. Lines without one,
    // or with a value other than the two words, are skipped; a repeated key takes its last value.
    // A missing file gives no lines and leaves the map empty.
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos) continue;
    const std::string value = line.substr(tab + 1);
    if (value != "true" && value != "false") continue;
    values_[UnescapeKey(line.substr(0, tab))] = value == "true";
  }
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
  nacre::MutexLock lock(&mu_);
  auto it = values_.find(key);
  return it != values_.end() && it->second;
}

void NSUserDefaults::setBool(bool value, const std::string& key) {
  // Held across the write too, so the file is written in the same order as the map changes.
  nacre::MutexLock lock(&mu_);
  values_[key] = value;
  if (const std::string failure = WriteLocked(); !failure.empty()) {
    LOG(ERROR) << "user defaults: cannot write " << FilePath() << ": "
               << failure;
  }
}

std::string NSUserDefaults::WriteLocked() const {
  const std::string dir = ResolvedConfigDir();
  if (!MakeDirs(dir)) return std::strerror(errno);
  std::string text;
  for (const auto& [key, value] : values_) {
    text += EscapeKey(key) + '\t' + (value ? "true" : "false") + '\n';
  }
  // A temporary file of its own (two processes may write at once) in the
  // same folder, renamed over the file only when it is complete.
  const int failure = nacre::WriteFileAtomically(FilePath(), text, 0600);
  return failure == 0 ? "" : std::strerror(failure);
}
