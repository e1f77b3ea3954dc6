// Binary STL import and export for Mesh.
//
// Reading merges facet corners at exactly equal positions (0.0 and -0.0 are
// equal) into one vertex; the vertices come out in ascending (x, y, z) order
// and every triangle keeps the corner order of its facet. Writing emits one
// facet per whole triangle with the unit normal of its corners. The file is
// little-endian whatever the host. The numeric locale is never touched.
//
// Failures are thrown as std::runtime_error:
//   "Could not open input file."             the path cannot be read or
//                                            names a directory
//   "Invalid format - not a valid STL file." shorter than 84 bytes, a length
//                                            other than 84 + 50 x facet
//                                            count, or no length at all
//   "Could not open output file."            the path cannot be written
//   "Invalid mesh - vertex index out of range."
//                                            a triangle names a vertex that
//                                            the mesh does not have
//   "STL file too large."                    more corners than 32-bit
//                                            indices can number
// Thread safety: the functions lock nothing; the mesh must not be used by
// another thread during a call.
#ifndef MESH_STL_IO_H_
#define MESH_STL_IO_H_

#include <istream>
#include <ostream>

#include "platform/kit/mesh/mesh.h"

// Reads the binary STL file at `path` into `mesh`, which is cleared first.
// The mesh is untouched when the file cannot be opened.
void Import_STL(const char* path, Mesh* mesh);

// Reads a binary STL file from `in`, which must be seekable, into `mesh`.
// The mesh is cleared first; on a length mismatch it keeps only the comment
// taken from the header.
void Import_STL(std::istream& in, Mesh* mesh);

// Writes `mesh` as a binary STL file at `path`, truncating it. `options` is
// not consulted. Throws std::runtime_error "Could not write output file."
// when the data did not all reach the file.
void Export_STL(const char* path, Mesh* mesh, Options& options);

// Writes `mesh` to `out`; stream errors stay in the stream's state. Nothing
// is written when an index is out of range.
void Export_STL(std::ostream& out, Mesh* mesh, Options& options);

#endif  // MESH_STL_IO_H_
