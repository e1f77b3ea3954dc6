#include "mesh/internal/xml_depth.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "mesh/testing/xml_tree_depth.h"

namespace {

size_t LibraryDepth(const std::string& text) {
  bool error;
  return XmlTreeDepth(text, &error);
}

std::string Nested(int depth, const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Markup that hides an end tag, or a '<' that the library reads as part of a
// character, must not let the scan lose count: every case nests its
// elements three deep in the library's tree.
TEST(XmlNestingDepth, CountsAsTheLibraryReads) {
  const std::string kUtf8 = "<?xml version=\"1.0\"?>";
  struct Case {
    const char* name;
    std::string text;
    size_t depth;
  };
  const Case kCases[] = {
      {"plain", "<a><b><c/></b><b>text</b></a>", 3},
      {"empty elements count", "<a><b/><b><c/></b></a>", 3},
      {"end tags in a comment", "<a><!-- </a></a> --><b><c>x</c></b></a>", 3},
      {"end tags in CDATA", "<a><b><![CDATA[</b></a>]]><c/></b></a>", 3},
      {"end tags in an attribute",
       "<a x=\"</a>\" y='\"</a>'><b><c q=\"/>\"/></b></a>", 3},
      {"end tags in a declaration's value",
       "<a><?xml version=\"</a></a>\"?><b><c/></b></a>", 3},
      {"other markup ends at its first '>'",
       "<a><!DOCTYPE x \"<b>\"><b><?pi <c> ?><c/></b></a>", 3},
      {"UTF-8 lead bytes carry a '<'",
       kUtf8 + "<a><b>\xc3</b>\xe2x</b>\xf0xy</b><c/></b></a>", 3},
      {"UTF-8 lead byte carries a quote",
       kUtf8 + "<a><b x=\"\xc3\"></b>\"><c/></b></a>", 3},
      {"bytes 0xc1 and 0xf5 stand alone",
       kUtf8 + "<a><b>\xc1</b><b>\xf5</b><b><c/></b></a>", 3},
      {"byte-order mark reads UTF-8", "\xef\xbb\xbf<a><b>\xc3</b><c/></b></a>",
       3},
      {"byte-order mark skipped in a declaration",
       "\xef\xbb\xbf<a><?xml \xef\xbb\xbfversion=\">x </a></a>\"?>"
       "<b><c/></b></a>",
       3},
      {"encoding named through an entity",
       "<?xml version=\"1.0\" encoding=\"&#x55;TF-8\"?>"
       "<a><b>\xc3</b><c/></b></a>",
       3},
      {"hex entity carries end tags along", "<a><b>&#x</b></b>x3c;<c/></b></a>",
       3},
      {"decimal entity carries end tags along", "<a><b>&#</b>#60;<c/></b></a>",
       3},
      {"entity carries a quote along",
       "<a><b x=\"&#x\"></b>\"x3c;\"><c/></b></a>", 3},
      {"encoding named through an entity that ends at its last 'x'",
       "<?xml version=\"1.0\" encoding=\"&#xZZ&#x55;TF-8\"?>"
       "<a><b>\xc3</b><c/></b></a>",
       3},
      {"no declaration reads bytes", "<a><b>\xc3</b><b><c/></b></a>", 3},
      {"other encodings read bytes",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
       "<a><b>\xc3</b><b><c/></b></a>",
       3},
      {"declaration inside an element does not set the encoding",
       "<a><?xml version=\"1.0\"?><b>\xc3</b><b><c/></b></a>", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LibraryDepth(c.text), c.depth);
    EXPECT_EQ(XmlNestingDepth(c.text, 100), c.depth);
  }
}

// The scan reads plain text eight bytes at a time: a character that carries
// a '<' along counts wherever it falls in those eight.
TEST(XmlNestingDepth, FindsCarryingCharactersAtEveryOffset) {
  const char* kCarriers[] = {"\xc3</b>", "\xf0xy</b>", "&#x</b>x3c;",
                             "\x80\xc3</b>"};
  for (const char* carrier : kCarriers) {
    for (int offset = 0; offset < 17; ++offset) {
      SCOPED_TRACE(std::string(carrier) + " after " + std::to_string(offset));
      const std::string text = "<?xml version=\"1.0\"?><a><b>" +
                               std::string(offset, 'x') + carrier +
                               "<c/></b></a>";
      EXPECT_EQ(LibraryDepth(text), 3u);
      EXPECT_EQ(XmlNestingDepth(text, 100), 3u);
    }
  }
}

TEST(XmlNestingDepth, StopsPastTheLimit) {
  EXPECT_EQ(XmlNestingDepth(Nested(10), 10), 10u);
  EXPECT_EQ(XmlNestingDepth(Nested(10, "<b/>"), 10), 11u);
  EXPECT_EQ(XmlNestingDepth(std::string(100000, '<'), 10), 0u);
  // Unclosed elements nest as deep as closed ones.
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += "<a>";
  EXPECT_EQ(XmlNestingDepth(unclosed, 10), 11u);
}

}  // namespace
