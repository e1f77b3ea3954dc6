// Whole-file writes that a failure cannot leave half done: the new contents
// go to a temporary file beside the target, reach the disk, and only then
// replace the target by a rename, so a reader sees the old file or the new
// one, never a truncated one.
//
//   if (const int failure = nacre::WriteFileAtomically(path, text, 0600)) {
//     LOG(ERROR) << "cannot write " << path << ": " << std::strerror(failure);
//   }
//
// Thread safety: a pure function over the file system; concurrent writers of
// one path each leave a whole file, the last rename winning.
#ifndef PLATFORM_NACRE_BASE_ATOMIC_FILE_H_
#define PLATFORM_NACRE_BASE_ATOMIC_FILE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace nacre {

// Writes `contents` to a new temporary file in the folder of `path` (a
// hidden name of its own), with permissions `mode`, flushes it to the disk
// and renames it to `path`, replacing what was there. Returns 0, or the errno
// of the step that failed; the temporary file is then removed and `path` is
// as it was.
int WriteFileAtomically(const std::string& path, std::string_view contents,
                        mode_t mode);

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_ATOMIC_FILE_H_
