// Test helper: documents put together from pieces of XML that steer how
// the XML library reads the text after them (declarations with odd
// encodings, upper-case keys and entities in their values, lone '&', UTF-8
// lead bytes before markup, NUL bytes, CDATA, comments, processing
// instructions, a DOCTYPE with an internal subset, attributes holding '>'
// and quotes), for the differential test of the nesting scan and for the
// COLLADA fuzzer's mutator.
// Thread safety: pure functions of the random engine handed in.
#ifndef MESH_TESTING_XML_PIECES_H_
#define MESH_TESTING_XML_PIECES_H_

#include <cstddef>
#include <iterator>
#include <string>

namespace mesh_testing {

// The text that a generated document starts with, numbered `n` modulo
// their count.
inline const std::string& XmlStartPiece(size_t n) {
  static const std::string kDeclarations[] = {
      "<?xml version=\"1.0\"?>",
      "<?xml version=\"1.0\" encoding=\"&\"?>",
      "<?xml encoding=\"ISO-8859-1\"?>",
      "<?xml encoding=latin1 version=1.0?>",
      "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>",
      "<?xml encoding='&#x55;TF-8'?>",
      "<?xml encoding=\"&#xZZ&#x55;TF8\"?>",
      "<?xml VERSION=\"><a>\"?>",
      "<?xml encoding=\"&amp;\" standalone='</a>'?>",
      "\xef\xbb\xbf",
      "",
  };
  return kDeclarations[n % std::size(kDeclarations)];
}

// A piece of a generated document, numbered `n` modulo their count.
inline const std::string& XmlPiece(size_t n) {
  static const std::string kPieces[] = {
      "<a>",
      "<a>",
      "<b>",
      "</a>",
      "</a>",
      "</b>",
      "<c/>",
      "<a x=\">\">",
      "<b y='\"</b>'>",
      "<c z=\"&#x\"/>",
      "<a q=v>",
      "<a =\"\">",
      "<b a=\"\" a=\"\">",
      "<a x=\"\xc3\">",
      "x",
      " ",
      "&",
      "&amp;",
      "&#",
      "&#x",
      "&#60;",
      "&#x3c;",
      ";",
      "x3c;",
      "\xc3",
      "\xe2",
      "\xef",
      "\xf0",
      "\xf4",
      "\xc1",
      "\xf5",
      "\xef\xbb\xbf",
      std::string(1, '\0'),
      "<![CDATA[",
      "]]>",
      "<![CDATA[</a>]]>",
      "<!--",
      "-->",
      "<!-- </a> -->",
      "<?pi <a> ?>",
      "<?xml version=\"</a>\"?>",
      "<?xml ENCODING=\"<a>\"?>",
      "<!DOCTYPE a [ <!ELEMENT a ANY> <!ENTITY e \"</a>\"> ]>",
      "<!DOCTYPE a \"<b>\">",
      "<!>",
      "<",
      ">",
      "\"",
      "'",
      "=",
      "/>",

  };
  return kPieces[n % std::size(kPieces)];
}

// Returns a start and 1 to `max_pieces` pieces, drawn with `random`, an
// engine of the standard library's kind.
template <typename Random>
std::string RandomXmlDocument(Random& random, size_t max_pieces) {
  std::string text = XmlStartPiece(random());
  const size_t pieces = 1 + random() % max_pieces;
  for (size_t i = 0; i < pieces; ++i) text += XmlPiece(random());
  return text;
}

}  // namespace mesh_testing

#endif  // MESH_TESTING_XML_PIECES_H_
