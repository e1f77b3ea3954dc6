// Whole-file writes that a failure cannot leave half done: the host reuses
// what it wrote on an earlier run (the generated panorama) and hands files to
// other programs (the endpoint's certificate), so a truncated file must never
// appear under the final name.
//
//   std::string error;
//   if (!WriteFileAtomically("out/endpoint_ca.pem", pem, 0600, &error)) {
//     std::cerr << error << "\n";  // "cannot write out/...: No space left ..."
//   }
//
// Thread safety: pure function over the file system; concurrent writers of
// one path each leave a whole file, the last rename winning.
#ifndef EXAMPLES_HOST_ATOMIC_FILE_H_
#define EXAMPLES_HOST_ATOMIC_FILE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace host {

// Writes `contents` to a new temporary file in the folder of `path`, with
// permissions `mode`, flushes it to the disk and renames it to `path`,
// replacing what was there. Returns false, with `*error` set to
// "cannot write <path>: <reason>", iff any step failed; the temporary file is
// then removed and `path` is as it was.
bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         mode_t mode, std::string* error);

}  // namespace host

#endif  // EXAMPLES_HOST_ATOMIC_FILE_H_
