/*
 * Wraps nacre's atomic write, turning its errno-style result, zero for success, into a bool and a
 * message.
 */
#include "examples/host/atomic_file.h"

#include <cstring>

#include "platform/nacre/base/atomic_file.h"

namespace host {

bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         mode_t mode, std::string* error) {
  const int failure = nacre::WriteFileAtomically(path, contents, mode);
  // On success `*error` keeps its old text.
  if (failure != 0) {
    *error = "cannot write " + path + ": " + std::strerror(failure);
  }
  return failure == 0;
}

}  // namespace host
