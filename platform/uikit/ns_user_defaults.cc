/*
 * Keeps boolean settings in a map and mirrors them to a small text file. The shared object is
 * created and loaded under one process-wide mutex, while each object guards its map with its own.
 * Setting a value rewrites the whole file before the map's lock is released, so the file follows
 * the order of the calls.
 */
#include "platform/uikit/ns_user_defaults.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/nacre/base/logging.h"
#include "platform/uikit/platform_settings.h"

namespace {

std::mutex& SharedMutex() {
  static std::mutex* const mu = new std::mutex();
  return *mu;
}

std::shared_ptr<NSUserDefaults>& SharedSlot() {
  static auto* const slot = new std::shared_ptr<NSUserDefaults>();
  return *slot;
}

// A key of a, tab, b becomes the four characters a\tb, so a raw tab or line break in the file is a
// separator.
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
    // A lone backslash at the end of the text is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

// Creates `dir` and its parents; returns false iff it is not there after.
bool MakeDirs(const std::string& dir) {
  // Starts at 1 to skip the root slash: /a/b makes /a, then /a/b. Errors from mkdir are ignored,
  // since a folder may exist already; the stat below decides.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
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
  std::lock_guard<std::mutex> lock(SharedMutex());
  if (!SharedSlot()) {
    SharedSlot() = std::make_shared<NSUserDefaults>();
    SharedSlot()->Load();
  }
  return SharedSlot();
}

void NSUserDefaults::resetStandardUserDefaults() {
  // Declared before the lock, so this reference is dropped after the mutex is released.
  std::shared_ptr<NSUserDefaults> dropped;
  std::lock_guard<std::mutex> lock(SharedMutex());
  dropped.swap(SharedSlot());
}

void NSUserDefaults::Load() {
  std::ifstream in(FilePath());
  std::string line;
  std::lock_guard<std::mutex> lock(mu_);
  while (std::getline(in, line)) {
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos) continue;
    const std::string value = line.substr(tab + 1);
    if (value != "true" && value != "false") continue;
    // A later line for the same key overrides an earlier one.
    values_[UnescapeKey(line.substr(0, tab))] = value == "true";
  }
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = values_.find(key);
  return it != values_.end() && it->second;
}

void NSUserDefaults::setBool(bool value, const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  values_[key] = value;
  if (!WriteLocked())
    LOG(ERROR) << "user defaults: cannot write " << FilePath();
}

bool NSUserDefaults::WriteLocked() const {
  const std::string dir = ResolvedConfigDir();
  if (!MakeDirs(dir)) return false;
  const std::string path = FilePath();
  // Written beside the target, so the rename replaces the old file in one step and a failed write
  // leaves it untouched.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto& [key, value] : values_) {
      out << EscapeKey(key) << '\t' << (value ? "true" : "false") << '\n';
    }
    // Pushes out buffered text, so that a full disk shows in the stream state before the rename.
    out.flush();
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}
