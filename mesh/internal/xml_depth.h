// The element nesting that the XML library reaches while it parses a text,
// found by a scan that reads the text as the library does: comments, CDATA
// sections, declarations and other markup, quoted attribute values, numeric
// entities (which the library reads up to the first ';' after them, markup
// in between included), and, in UTF-8, the multi-byte characters that carry
// the bytes after their lead byte along.
//
// The scan and the library agree only when the library is handed the same
// text (up to its first NUL byte), the same encoding (the one that
// DetectXmlEncoding gives, never one that the library picks from a
// declaration) and the character classes of the "C" locale (upper and lower
// case, white space and letters of ASCII only).
// Thread safety: pure functions.
#ifndef MESH_INTERNAL_XML_DEPTH_H_
#define MESH_INTERNAL_XML_DEPTH_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// How the bytes of a text make characters.
enum class XmlEncoding {
  // Every byte is a character of its own; only entities take more.
  kSingleByte,
  // A lead byte from 0xc2 up takes the one to three bytes after it along,
  // whatever they are.
  kUtf8,
};

// The encoding of `text` (read up to its first NUL byte): UTF-8 when it
// starts with a byte-order mark, or, after white space, with a declaration
// whose encoding is absent, empty, or starts with "UTF-8" or "UTF8" in any
// case; single bytes otherwise, also for a declaration anywhere else.
XmlEncoding DetectXmlEncoding(std::string_view text);

// What a scan found: how deep the elements nest, and how much the library
// walks for them. The library walks up to the document for every node that
// it makes, a step per open element, so its work grows with the nesting
// times the amount of markup; it also compares every attribute of an
// element with all the attributes before it.
struct XmlNesting {
  // The depth of the deepest element; the root element is at depth 1. An
  // element counts from the start of its tag, closed or not.
  size_t depth = 0;
  // For every piece of markup ('<' up to its '>': tags, comments,
  // declarations, other markup), the number of elements open where it
  // starts plus one, and for every '=' outside quoted values in a start tag
  // (one per attribute at least), the number of those before it in the tag,
  // all summed: about what the library walks for the markup and for the
  // text before it.
  uint64_t work = 0;
};

// Scans `text` up to its first NUL byte, read in `encoding`, and returns
// what the library reaches while it parses it, or stops as soon as the
// depth passes `max_depth` or the work passes `max_work` and returns what it
// counted so far. The results are never below what the library reaches,
// also on text that the library rejects; there they may be above, since the
// scan goes on past errors where the library stops.
XmlNesting ScanXmlNesting(std::string_view text, XmlEncoding encoding,
                          size_t max_depth, uint64_t max_work);

#endif  // MESH_INTERNAL_XML_DEPTH_H_
