// PLY import (ASCII and binary, through the rply reader) and ASCII PLY
// export for Mesh.
//
// Import reads "face" lists named "vertex_indices" (or "vertex_index") of
// triangles, and the "vertex" properties x y z, nx ny nz, s t and red green
// blue (colours are divided by 255; alpha stays 0). Header comments are
// joined with single spaces into `comment`. Export writes positions, then
// texture coordinates, normals and colours (each when the mesh has it and the
// options keep it), then the whole triangles.
//
// Both functions set the process's numeric locale (LC_NUMERIC) to "C" and
// leave it so. Failures are thrown as std::runtime_error:
//   "Unable to open PLY file."   the file cannot be opened for reading, or
//                                is a directory
//   "Invalid PLY file."          the header cannot be read, or has a line
//                                longer than 16 KiB or takes more than 1 MiB
//                                (endless input such as /dev/zero)
//   "Empty PLY mesh - invalid file format?"
//                                no faces or no vertices announced
//   "Unable to load PLY file."   the body cannot be read, a face has more
//                                than three corners or a corner that is no
//                                int, the values do not fit their elements,
//                                or the header announces more than the file
//                                can hold
//   "Could not open output file." the file cannot be opened for writing
// Thread safety: the functions lock nothing; the mesh must not be used by
// another thread during a call, and the locale change is process-wide.
#ifndef MESH_PLY_IO_H_
#define MESH_PLY_IO_H_

#include "platform/kit/mesh/mesh.h"

// Reads the PLY file at `path` into `mesh`, which is cleared first. After a
// failure the mesh holds what was read up to it.
void Import_PLY(const char* path, Mesh* mesh);

// Writes `mesh` as an ASCII PLY file at `path`, truncating it. Throws
// std::runtime_error "Could not write output file." when the data did not
// all reach the file.
void Export_PLY(const char* path, Mesh* mesh, Options& options);

#endif  // MESH_PLY_IO_H_
