#include "mesh/internal/xml_depth.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "mesh/testing/xml_pieces.h"
#include "mesh/testing/xml_tree_depth.h"

namespace {

using mesh_testing::RandomXmlDocument;
using mesh_testing::XmlTreeDepth;

size_t LibraryDepth(const std::string& text) {
  bool error;
  return XmlTreeDepth(text, DetectXmlEncoding(text), &error);
}

// Scans `text` in the encoding that the importers give it.
XmlNesting Scan(const std::string& text, size_t max_depth, uint64_t max_work) {
  return ScanXmlNesting(text, DetectXmlEncoding(text), max_depth, max_work);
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
      {"unquoted declaration values",
       "<?xml version=1.0 encoding=ISO-8859-1?><a><b>\xc3</b><b><c/></b></a>",
       3},
      {"an '&' that starts no entity is a character of the value",
       "<?xml encoding=\"&\"?><a>\xc3</a><b><c><d/></c></b>", 3},
      {"an upper-case key with a '<' in its value",
       "<r><?xml VERSION=\"><a>\"?><b><c/></b></r>", 3},
      {"an unclosed start tag counts", "<a><b><c", 3},
      {"an unclosed attribute value counts", "<a><b><c x=\"</c></b></a>", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LibraryDepth(c.text), c.depth);
    EXPECT_EQ(Scan(c.text, 100, UINT64_MAX).depth, c.depth);
  }
}

TEST(DetectXmlEncoding, FollowsTheMarkOrTheLeadingDeclaration) {
  struct Case {
    const char* text;
    XmlEncoding encoding;
  };
  constexpr XmlEncoding kUtf8 = XmlEncoding::kUtf8;
  constexpr XmlEncoding kBytes = XmlEncoding::kSingleByte;
  const Case kCases[] = {
      {"\xef\xbb\xbf<?xml encoding=\"ISO-8859-1\"?><a/>", kUtf8},
      {"<?xml version=\"1.0\"?><a/>", kUtf8},
      {" \n<?XML ENCODING='Utf-8' version=\"1.0\"?><a/>", kUtf8},
      {"<?xml encoding=\"utf8\"?><a/>", kUtf8},
      {"<?xml encoding=utf-8?><a/>", kUtf8},
      {"<?xml encoding=\"&#x55;TF-8\"?><a/>", kUtf8},
      {"<?xml encoding=\"\"?><a/>", kUtf8},
      {"<a/>", kBytes},
      {"", kBytes},
      {"<?xml encoding=\"ISO-8859-1\"?><a/>", kBytes},
      {"<?xml version=1.0 encoding=ISO-8859-1?><a/>", kBytes},
      {"<?xml encoding=\"&\"?><a/>", kBytes},
      {"<?xml encoding=\"utf-16\"?><a/>", kBytes},
      {"<!-- x --><?xml encoding=\"utf-8\"?><a/>", kBytes},
      {"<?xml encoding=\"utf-8\"", kBytes},  // The library gives up there.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DetectXmlEncoding(c.text), c.encoding);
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
      EXPECT_EQ(Scan(text, 100, UINT64_MAX).depth, 3u);
    }
  }
}

TEST(ScanXmlNesting, ReadsUpToTheFirstNul) {
  const std::string text =
      std::string("<a><b/>\0<c><d><e/>", 18) + "</d></c></a>";
  EXPECT_EQ(Scan(text, 100, UINT64_MAX).depth, 2u);
  EXPECT_EQ(LibraryDepth(text), 2u);
}

TEST(ScanXmlNesting, CountsWorkAndStopsPastEitherBound) {
  // Ten start tags with 0 to 9 elements open, ten end tags with 10 to 1.
  const XmlNesting ten = Scan(Nested(10), 10, 1000);
  EXPECT_EQ(ten.depth, 10u);
  EXPECT_EQ(ten.work, 55u + 65u);

  EXPECT_EQ(Scan(Nested(10, "<b/>"), 10, 1000).depth, 11u);
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += "<a>";
  EXPECT_EQ(Scan(unclosed, 10, UINT64_MAX).depth, 11u);

  // 1 + 2 + ... + 13 = 91 is within 100; the fourteenth start tag passes it.
  const XmlNesting stopped = Scan(Nested(1000), 2000, 100);
  EXPECT_EQ(stopped.depth, 14u);
  EXPECT_EQ(stopped.work, 105u);

  // The library compares every attribute with those before it: 0 + 1 + 2
  // for three, besides the tag's own 1.
  EXPECT_EQ(Scan("<a x=\"=\" y='' z=w/>", 10, 1000).work, 4u);

  // Markup without its '>' takes the rest of the text.
  const XmlNesting open = Scan(std::string(100000, '<'), 10, 10);
  EXPECT_EQ(open.depth, 0u);
  EXPECT_EQ(open.work, 1u);
}

// Documents put together from pieces that steer how the library reads the
// text after them: the scan must never count less nesting than the
// library's tree holds, whatever the library makes of the document.
TEST(ScanXmlNesting, NeverCountsLessThanTheLibraryOnGeneratedDocuments) {
  // Fewer documents where sanitizers slow every parse down.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kDocuments = 100000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  constexpr int kDocuments = 100000;
#else
  constexpr int kDocuments = 1000000;
#endif
#else
  constexpr int kDocuments = 1000000;
#endif
  std::mt19937 random(28);
  int failures = 0;
  for (int n = 0; n < kDocuments && failures < 10; ++n) {
    const std::string text = RandomXmlDocument(random, 24);
    const XmlEncoding encoding = DetectXmlEncoding(text);
    bool error;
    const size_t library = XmlTreeDepth(text, encoding, &error);
    const size_t scanned =
        ScanXmlNesting(text, encoding, 100, UINT64_MAX).depth;
    if (scanned < library) {
      ++failures;
      ADD_FAILURE() << "scan " << scanned << " < library " << library
                    << " for \"" << testing::PrintToString(text) << "\"";
    }
  }
}

}  // namespace
