// The element nesting that the XML library reaches while it parses a text,
// found by a scan that reads the text as the library does: comments, CDATA
// sections, declarations and other markup, quoted attribute values, numeric
// entities (which the library reads up to the first ';' after them, markup
// in between included), and, in a document that the library reads as UTF-8
// (a byte-order mark, or a first declaration whose encoding is empty or
// UTF-8), the multi-byte characters that carry the bytes after their lead
// byte along.
// Thread safety: a pure function.
#ifndef MESH_INTERNAL_XML_DEPTH_H_
#define MESH_INTERNAL_XML_DEPTH_H_

#include <cstddef>
#include <string_view>

// Returns the depth of the deepest element (the root element is at depth 1)
// that the library reaches while it parses `text`, or a number above
// `limit` as soon as the nesting passes `limit`. The result is never below
// what the library reaches. On text that the library rejects it may be
// above, since the scan goes on where the library stops (past some errors
// and past the first NUL byte).
size_t XmlNestingDepth(std::string_view text, size_t limit);

#endif  // MESH_INTERNAL_XML_DEPTH_H_
