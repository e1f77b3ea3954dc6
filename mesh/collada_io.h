// COLLADA 1.4.1 import and export of the triangle geometry of a Mesh.
//
// Import reads the positions, normals and texture coordinates of the first
// `triangles` element of every `mesh` of every geometry in the document's
// first `library_geometries`; each distinct (position, normal, texture)
// index triple becomes one mesh vertex, numbered in order of first use.
// Comments and colours are not read. Export writes one geometry with
// positions, normals and texture coordinates (as the options allow; never
// colours), one visual scene instantiating it and the scene reference; the
// importer reads it back.
//
// How the text is read: up to its first NUL byte (the rest is ignored, as
// a C string ends there); in UTF-8 when it starts with a byte-order mark,
// or (after white space) with a declaration whose encoding is absent or
// empty or starts with "UTF-8" or "UTF8" in any case, and one byte per
// character otherwise, whatever a declaration elsewhere says; with the
// upper and lower case, white space and letters of ASCII (the "C" locale),
// whatever the host app's locale is.
//
// Elements may nest at most kDaeMaxNesting (512) deep, the root element
// being at depth 1; real documents nest a few dozen levels. The XML library
// walks up to the document for every node it makes, and compares every
// attribute of an element with all attributes before it, so the markup may
// also not be both deep and dense, nor hold elements of very many
// attributes: for every piece of markup (a tag, comment or declaration)
// the number of elements open around it plus one, and for every attribute
// of a start tag the number of attributes before it in the tag, summed,
// must stay within kDaeMaxWorkPerByte (16) per byte of text, plus
// 2 x 512 x 512 for small documents. Real documents sum to well under one
// per byte. Text beyond either bound counts as text that cannot be parsed,
// and is refused before the XML library reads it.
//
// Failures:
//   std::runtime_error "Could not open input file."  the path variant of
//       Import_DAE cannot read the path as a regular file (a missing file,
//       a directory, a device, an empty file) or finds no well-formed XML
//       in it (the mesh is untouched);
//   std::string "Error"  a triangle input names a source that is neither a
//       `source` nor a `vertices` entry leading to one (the mesh keeps the
//       geometries appended before);
//   std::runtime_error "Could not open output file."  the path variant of
//       Export_DAE cannot create the file;
//   std::runtime_error "Could not write output file."  the document did not
//       all reach the file (a full disk, say);
//   std::runtime_error with the XML library's error description, when the
//       library reports one while the path variant of Export_DAE saves.
// Missing attributes read as empty text or 0, missing elements contribute
// nothing, and index positions outside an index list read as 0.
//
// All three importers and the path exporter set the process's numeric locale
// (LC_NUMERIC) to "C" and leave it so; the stream and document exporters do
// not touch it. The path and stream importers give the calling thread the
// "C" locale while the XML library parses, and its own locale back after.
// Thread safety: the functions lock nothing; the mesh and the document must
// not be used by another thread during a call, and the numeric locale
// change is process-wide.
#ifndef MESH_COLLADA_IO_H_
#define MESH_COLLADA_IO_H_

#include <tinyxml.h>

#include <istream>
#include <ostream>

#include "platform/kit/mesh/mesh.h"

// The deepest nesting of elements that the importers read, and the work on
// markup per byte of text that they allow (both described above).
inline constexpr int kDaeMaxNesting = 512;
inline constexpr int kDaeMaxWorkPerByte = 16;

// Loads the document at `path` and imports it into `mesh`.
void Import_DAE(const char* path, Mesh* mesh);

// Parses the rest of `in` as a document and imports it into `mesh`. Text
// that is not well-formed XML, or goes past the bounds above, leaves the
// mesh untouched and is not reported.
void Import_DAE(std::istream& in, Mesh* mesh);

// Clears `mesh` and fills it from the parsed document `doc`.
void Import_DAE(TiXmlDocument& doc, Mesh* mesh);

// Writes `mesh` as a document at `path`, laid out by the XML library.
void Export_DAE(const char* path, Mesh* mesh, Options& options);

// Writes `mesh` as a document to `out`, indented by four spaces per level.
// Stream errors stay in the stream's state.
void Export_DAE(std::ostream& out, Mesh* mesh, Options& options);

// Appends the declaration and the document's element tree to `doc`.
void Export_DAE(TiXmlDocument& doc, Mesh* mesh, Options& options);

#endif  // MESH_COLLADA_IO_H_
