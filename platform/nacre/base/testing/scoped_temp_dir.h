// Temporary folders and file-size limits for tests that touch the file
// system.
#ifndef PLATFORM_NACRE_BASE_TESTING_SCOPED_TEMP_DIR_H_
#define PLATFORM_NACRE_BASE_TESTING_SCOPED_TEMP_DIR_H_

#include <sys/resource.h>

#include <string>
#include <vector>

namespace nacre {
namespace base_testing {

// A fresh, empty folder of its own under the system's temporary folder
// ($TMPDIR, else /tmp), removed with everything in it when the object goes.
// Thread safety: not thread-safe; the folder itself may be used from any
// thread while the object lives.
class ScopedTempDir {
 public:
  // Makes "<temporary folder>/<prefix>XXXXXX" with the X's made unique.
  // path() is empty iff the folder could not be made.
  explicit ScopedTempDir(const std::string& prefix);
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  // The folder's absolute path, without a trailing '/'.
  const std::string& path() const { return path_; }
  // True iff the folder was made.
  bool ok() const { return !path_.empty(); }
  // Returns the names of the folder's entries, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// Caps the size of any file this process writes at `bytes` while it lives, so
// a write past the cap fails part-way with EFBIG, as on a full disk (the
// SIGXFSZ it raises is ignored meanwhile).
// Thread safety: process-wide; make one at a time, on one thread.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes);
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  ~ScopedFileSizeLimit();  // Restores the limit and the signal's handler.

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

}  // namespace base_testing
}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_TESTING_SCOPED_TEMP_DIR_H_
