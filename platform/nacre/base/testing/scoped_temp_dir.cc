/*
 * Gives tests a private folder and a temporary cap on file sizes. Each type makes its change in
 * the constructor and undoes it in the destructor, so scope decides how long it lasts. A failed
 * folder creation leaves path_ empty, and the destructor then removes nothing.
 */
#include "platform/nacre/base/testing/scoped_temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <system_error>

namespace nacre {
namespace base_testing {

ScopedTempDir::ScopedTempDir(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path(error);
  if (error) return;
  std::string pattern = (root / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern itself, so path_ is copied afterwards.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScopedTempDir::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(path_, error), end;
       !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_;
  // Only the soft limit changes; an unprivileged process could not raise a lowered hard limit
  // again.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, saved_handler_);
}

}  // namespace base_testing
}  // namespace nacre
