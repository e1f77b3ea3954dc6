/*
 * Works out the kit's cache folder from the environment or the account database, creates it, then
 * checks that it is a private directory of the current user. Problems are logged and the path is
 * returned regardless, so callers learn of a failure only when they use the folder.
 */
#include "platform/kit/info/cache_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/nacre/base/logging.h"

namespace lumo {
namespace {

constexpr char kKitFolder[] = "corvala";

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset.
  if (home != nullptr && *home != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  // The call can return 0 without finding an entry, hence the check of `found`. The strings of the
  // entry lie in `buffer`, so the result is copied out before that is freed.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return std::string();
}

std::string CacheBase() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return HomeDirectory() + "/.cache";
}

// Creates `path` and its missing parents with mode 0700. Returns false iff a
// component could not be made (errno tells why).
bool MakeDirectories(const std::string& path) {
  // Tries each prefix in turn: "/a/b" gives "/a", then the whole path once no slash is left.
  // Starting at 1 skips the root. EEXIST is accepted without looking at what exists there; the
  // caller checks the final component.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 &&
        errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string GetInternalCacheDirectoryPath() {
  std::string path = CacheBase() + "/" + kKitFolder;
  if (!MakeDirectories(path)) {
    LOG(ERROR) << "Cache directory: cannot create " << path << ": "
               << std::strerror(errno);
    return path;
  }
  struct stat info;
  // lstat does not follow a symbolic link, so a link in place of the folder is rejected even if it
  // leads to a directory.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != getuid()) {
    LOG(ERROR) << "Cache directory: " << path
               << " is not a directory of this user";
    return path;
  }
  // An existing folder keeps its old mode through mkdir, so it is tightened here: 0755 & 077 is
  // 055, which is nonzero and leads to chmod.
  if ((info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
    LOG(ERROR) << "Cache directory: cannot make " << path
               << " private: " << std::strerror(errno);
  }
  return path;
}

}  // namespace lumo
