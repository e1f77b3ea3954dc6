// The kit's internal cache directory, where it keeps small private state such
// as the usage-log endpoint's cookie.
#ifndef PLATFORM_KIT_INFO_CACHE_DIRECTORY_H_
#define PLATFORM_KIT_INFO_CACHE_DIRECTORY_H_

#include <string>

namespace lumo {

// Returns the path of the kit's folder "corvala" in the user's cache
// directory: $XDG_CACHE_HOME when that is an absolute path, otherwise
// $HOME/.cache (the home directory of the user's account when HOME is unset).
// Creates the folder and missing parents with mode 0700 and takes group and
// other access away from an existing kit folder. When the folder cannot be
// made, or is not a directory owned by the user, logs an error and still
// returns the path; writes below it then fail.
// Thread safety: may be called from any thread.
std::string GetInternalCacheDirectoryPath();

}  // namespace lumo

#endif  // PLATFORM_KIT_INFO_CACHE_DIRECTORY_H_
