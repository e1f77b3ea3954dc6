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
#include <cstdint>
#include <string_view>

// What a scan found: how deep the elements nest, and how much the library
// walks for them. The library walks up to the document for every node that
// it makes, a step per open element, so its work grows with the nesting
// times the amount of markup.
struct XmlNesting {
  // The depth of the deepest element; the root element is at depth 1.
  size_t depth = 0;
  // For every piece of markup ('<' up to its '>': tags, comments,
  // declarations, other markup), the number of elements open where it
  // starts plus one, summed: about what the library walks for the markup
  // and for the text before it.
  uint64_t work = 0;
};

// Scans `text` and returns what the library reaches while it parses it, or
// stops as soon as the depth passes `max_depth` or the work passes
// `max_work` and returns what it counted so far. The results are never
// below what the library reaches. On text that the library rejects they
// may be above, since the scan goes on where the library stops (past some
// errors and past the first NUL byte).
XmlNesting ScanXmlNesting(std::string_view text, size_t max_depth,
                          uint64_t max_work);

#endif  // MESH_INTERNAL_XML_DEPTH_H_
