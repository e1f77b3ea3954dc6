// The panorama the example host shows: a JPEG file given by the user, or one
// the host generates the first time it runs.
//
//   std::string error;
//   if (!WriteGeneratedPanorama("out/generated_pano.jpg", 2048, &error)) ...
//   if (!CheckReadable(path, &error)) ...  // "cannot read ...: No such file"
//
// Thread safety: pure functions over the file system.
#ifndef EXAMPLES_HOST_PANORAMA_FILE_H_
#define EXAMPLES_HOST_PANORAMA_FILE_H_

#include <string>

namespace host {

// Writes an equirectangular test panorama of `width` x `width` / 2 pixels as
// a JPEG file at `path`: colours that change with longitude and latitude,
// with a grid line every 30 degrees. Returns false and sets `*error` iff
// `width` is not an even number of at least 2 or the file cannot be written
// ("cannot write <path>: <reason>"); the file is written through a temporary
// one and a rename, so a failed write leaves no file at `path`.
bool WriteGeneratedPanorama(const std::string& path, int width,
                            std::string* error);

// Returns true iff `path` names a regular file that this process can open
// for reading; otherwise sets `*error` to what is wrong with it.
bool CheckReadable(const std::string& path, std::string* error);

}  // namespace host

#endif  // EXAMPLES_HOST_PANORAMA_FILE_H_
