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
TEST(ScanXmlNesting, CountsAsTheLibraryReads) {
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
    EXPECT_EQ(ScanXmlNesting(c.text, 100, UINT64_MAX).depth, c.depth);
  }
}

// The scan reads plain text eight bytes at a time: a character that carries
// a '<' along counts wherever it falls in those eight.
TEST(ScanXmlNesting, FindsCarryingCharactersAtEveryOffset) {
  const char* kCarriers[] = {"\xc3</b>", "\xf0xy</b>", "&#x</b>x3c;",
                             "\x80\xc3</b>"};
  for (const char* carrier : kCarriers) {
    for (int offset = 0; offset < 17; ++offset) {
      SCOPED_TRACE(std::string(carrier) + " after " + std::to_string(offset));
      const std::string text = "<?xml version=\"1.0\"?><a><b>" +
                               std::string(offset, 'x') + carrier +
                               "<c/></b></a>";
      EXPECT_EQ(LibraryDepth(text), 3u);
      EXPECT_EQ(ScanXmlNesting(text, 100, UINT64_MAX).depth, 3u);
    }
  }
}

TEST(ScanXmlNesting, CountsWorkAndStopsPastEitherBound) {
  // Ten start tags with 0 to 9 elements open, ten end tags with 10 to 1.
  const XmlNesting ten = ScanXmlNesting(Nested(10), 10, 1000);
  EXPECT_EQ(ten.depth, 10u);
  EXPECT_EQ(ten.work, 55u + 65u);

  EXPECT_EQ(ScanXmlNesting(Nested(10, "<b/>"), 10, 1000).depth, 11u);
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += "<a>";
  EXPECT_EQ(ScanXmlNesting(unclosed, 10, UINT64_MAX).depth, 11u);

  // 1 + 2 + ... + 13 = 91 is within 100; the fourteenth start tag passes it.
  const XmlNesting stopped = ScanXmlNesting(Nested(1000), 2000, 100);
  EXPECT_EQ(stopped.depth, 14u);
  EXPECT_EQ(stopped.work, 105u);

  // Markup without its '>' takes the rest of the text.
  const XmlNesting open = ScanXmlNesting(std::string(100000, '<'), 10, 10);
  EXPECT_EQ(open.depth, 0u);
  EXPECT_EQ(open.work, 1u);
}

}  // namespace
