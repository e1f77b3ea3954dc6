// Test helper: how deep the XML library's own tree of a text nests, the
// reference for the nesting scan of the COLLADA importers.
// Thread safety: a pure function; it changes the calling thread's locale
// for the time of the call only.
#ifndef MESH_TESTING_XML_TREE_DEPTH_H_
#define MESH_TESTING_XML_TREE_DEPTH_H_

#include <locale.h>
#include <tinyxml.h>

#include <cstddef>
#include <string>

#include "mesh/internal/xml_depth.h"

namespace mesh_testing {

// Parses `text` with the XML library as the importers hand it over (up to
// its first NUL byte, in `encoding`, with the "C" locale's character
// classes) and returns the depth of the deepest element of its tree (the
// root element is at depth 1), walked without recursion. Sets `*error` to
// whether the library reported an error; the tree then holds what it read
// up to it. REQUIRES: `text` nests shallowly enough for the library's
// recursive parser.
inline size_t XmlTreeDepth(const std::string& text, XmlEncoding encoding,
                           bool* error) {
  std::string padded(text.c_str());
  padded.append(3, '\0');  // The library may step up to three bytes past.
  TiXmlDocument doc;
  const locale_t classic = newlocale(LC_CTYPE_MASK, "C", locale_t{});
  const locale_t previous = uselocale(classic);
  doc.Parse(padded.c_str(), nullptr,
            encoding == XmlEncoding::kUtf8 ? TIXML_ENCODING_UTF8
                                           : TIXML_ENCODING_LEGACY);
  uselocale(previous);
  freelocale(classic);
  *error = doc.Error();
  size_t deepest = 0;
  size_t depth = 0;
  const TiXmlNode* node = doc.FirstChild();
  while (node != nullptr) {
    if (node->ToElement() != nullptr && depth + 1 > deepest) {
      deepest = depth + 1;
    }
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      ++depth;
      continue;
    }
    while (node != &doc && node->NextSibling() == nullptr) {
      node = node->Parent();
      --depth;
    }
    node = node == &doc ? nullptr : node->NextSibling();
  }
  return deepest;
}

}  // namespace mesh_testing

#endif  // MESH_TESTING_XML_TREE_DEPTH_H_
