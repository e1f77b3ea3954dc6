/*
 * Checks the COLLADA exporter and importer by comparing printed text, meshes read back and thrown
 * errors against hand-worked expectations. Small string builders nest inside each other to form
 * documents, which go through the stream variant and, where files matter, also through the file or
 * parsed-document variant. Tables of cases drive most tests, with a trace naming the failing row.
 * The allocation counter, the C locale, LOCPATH and files in the temporary directory are state
 * shared by the whole process, so a test that touches them has to put them back or leave them as
 * the next test expects.
 */
#include "mesh/collada_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/testing/mesh_values.h"

namespace {

// Bytes that operator new hands out while `g_counting` is set.
std::atomic<bool> g_counting{false};
// Sum of requested sizes. Releases are not subtracted, so it measures how much was ever allocated,
// which is what exposes repeated copying, and not the peak in use.
std::atomic<uint64_t> g_allocated{0};

// Out of line, so that the compiler does not pair a block from operator new
// with free() at the call site.
[[gnu::noinline]] void Release(void* block) { std::free(block); }

}  // namespace

// Replaces the global allocation function for the whole test binary. The standard array form
// forwards here too, so the storage of vectors and strings is counted.
void* operator new(std::size_t size) {
  // Relaxed order is enough because the flag and the sum publish no other data between threads.
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocated.fetch_add(size, std::memory_order_relaxed);
  }
  // malloc(0) may return null, which the next line would take for exhausted memory, while operator
  // new has to return a non-null pointer even for size 0.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
// Has to stay paired with the malloc above: replacing only one side would hand blocks to the wrong
// allocator.
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }

namespace {

using mesh_testing::Flatten;
using mesh_testing::kFormattedFloats;
using mesh_testing::WantFloatText;
using ::testing::Eq;
using ::testing::StrEq;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// Base mesh for most tests. The comment holds characters that XML must escape, 0.1f, 1e6f and
// 1e-5f exercise number formatting, and the third normal differs from the other two so that a
// reordering shows. The golden file describes exactly this mesh, so changing a value here means
// changing that file as well.
Mesh OneTriangle() {
  Mesh mesh;
  mesh.comment = "one <triangle> & more";
  mesh.vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0.1f, 1e6f)};
  mesh.normals = {Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, -1)};
  mesh.texCoords = {Vector2(0, 0), Vector2(1, 0), Vector2(0.5f, 1e-5f)};
  mesh.indices = {0, 1, 2};
  return mesh;
}

// Takes the mesh by value because Export_DAE wants a non-const pointer; callers can pass
// temporaries, and their own mesh stays as it was.
std::string WriteDae(Mesh mesh, Options options = Options()) {
  std::ostringstream out;
  Export_DAE(out, &mesh, options);
  return out.str();
}

// Reads `text` through the stream variant.
Mesh ReadDae(const std::string& text) {
  // Exceptions from the importer pass through to the caller, and each call fills a fresh mesh, so
  // nothing carries over from an earlier read.
  std::istringstream in(text);
  Mesh mesh;
  Import_DAE(in, &mesh);
  return mesh;
}

// Returns `depth` nested elements.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Wraps the children of one `mesh` element into a document.
std::string Geometry(const std::string& mesh_children) {
  return "<geometry><mesh>" + mesh_children + "</mesh></geometry>";
}

// The documents end right after their root element, which the stream
// variant must still read.
std::string Document(const std::string& geometries) {
  return "<COLLADA><library_geometries>" + geometries +
         "</library_geometries></COLLADA>";
}

// Puts `values` in verbatim, so a test can pass malformed numbers. The accessor gets a stride but
// no offset attribute; cases that need an offset spell out their own source.
std::string FloatSource(const std::string& id, const std::string& values,
                        int stride) {
  return "<source id=\"" + id + "\"><float_array>" + values +
         "</float_array><technique_common><accessor stride=\"" +
         std::to_string(stride) + "\"/></technique_common></source>";
}

// The raw text of the first element named `name` in the printed document.
std::string ElementText(const std::string& document, const std::string& name) {
  size_t open = document.find("<" + name);
  // Accepts a match only if a space, '/' or '>' follows the name, so that looking for "p" passes
  // over a tag such as "<phong>". At the very end of the document the index equals the size, where
  // operator[] yields a NUL, which also counts as no match.
  while (open != std::string::npos &&
         std::string(" />").find(document[open + 1 + name.size()]) ==
             std::string::npos) {
    open = document.find("<" + name, open + 1);
  }
  // A visible marker keeps an absent element apart from one that is present but empty.
  if (open == std::string::npos) return "<missing>";
  // Expects an element with an end tag of its own; the text runs from the '>' of the start tag to
  // the next end tag of that name.
  const size_t start = document.find('>', open) + 1;
  return document.substr(start, document.find("</" + name, start) - start);
}

TEST(ExportDae, StreamVariantPrintsTheDocument) {
  // The path is relative, so the test has to run in the directory that contains testdata.
  std::ifstream golden("testdata/one_triangle.dae");
  // Stops here, since an unopened file would otherwise leave an empty expectation and a confusing
  // difference.
  ASSERT_TRUE(golden.good());
  std::stringstream want;
  want << golden.rdbuf();

  std::string text = WriteDae(OneTriangle());
  const std::regex stamp("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d");
  std::smatch created;
  ASSERT_TRUE(std::regex_search(text, created, stamp));
  const std::string first = created.str();
  // ElementText returns the whole content, so this also demands that nothing, such as a zone
  // suffix, follows the seconds. Both elements must carry the same time.
  EXPECT_EQ(ElementText(text, "created"), first);
  EXPECT_EQ(ElementText(text, "modified"), first);
  // The time changes with each run, so the stamps are replaced by the word STAMP, which the golden
  // file holds in their place.
  EXPECT_EQ(std::regex_replace(text, stamp, "STAMP"), want.str());
}

TEST(ExportDae, WritesOnlyAttributesThatArePresentAndKept) {
  struct Case {
    const char* name;
    // Filled by position: the rows show that the first flag drops normals and the second drops
    // texture coordinates.
    Options options;
    // The mesh has three vertices, so two normals do not cover them, and the exporter is expected
    // to leave normals out as if there were none.
    size_t normals;  // Entries in the mesh.
    bool has_normals;
    bool has_texcoords;
    // Each index is repeated once per input that is written: three inputs give "0 0 0 1 1 1 2 2 2
    // ", two give "0 0 1 1 2 2 " and the vertex input alone gives "0 1 2 ". The trailing space is
    // part of the output.
    const char* p;
  };
  const Case kCases[] = {
      {"all", {}, 3, true, true, "0 0 0 1 1 1 2 2 2 "},
      {"drop normals", {true, false, false}, 3, false, true, "0 0 1 1 2 2 "},
      {"normals one short", {}, 2, false, true, "0 0 1 1 2 2 "},
      {"drop texture coordinates",
       {false, true, false},
       3,
       true,
       false,
       "0 0 1 1 2 2 "},
      {"drop both", {true, true, true}, 3, false, false, "0 1 2 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = OneTriangle();
    mesh.normals.resize(c.normals);
    const std::string text = WriteDae(mesh, c.options);
    // The closing quote is part of the search so that a longer id, such as one that goes on with
    // "-array", does not count as a match.
    EXPECT_EQ(text.find("Mesh-1-normals\"") != std::string::npos,
              c.has_normals);
    EXPECT_EQ(text.find("\"NORMAL\"") != std::string::npos, c.has_normals);
    EXPECT_EQ(text.find("Mesh-1-map1\"") != std::string::npos, c.has_texcoords);
    if (c.has_texcoords) {
      // Offsets are handed out without gaps. With normals at 1, texture coordinates sit at 2;
      // without normals they move up to 1.
      const std::string offset = c.has_normals ? "2" : "1";
      EXPECT_NE(
          text.find("<input offset=\"" + offset + "\" semantic=\"TEXCOORD\""),
          std::string::npos);
    }
    EXPECT_EQ(ElementText(text, "p"), c.p);
  }
}

// An empty mesh is no error: the elements are still written, with separate start and end tags and
// a count of 0.
TEST(ExportDae, EmptyMeshWritesZeroCountsAndEmptyArrays) {
  const std::string text = WriteDae(Mesh());
  EXPECT_NE(text.find("<comments></comments>"), std::string::npos);
  EXPECT_NE(text.find("<float_array id=\"Mesh-1-positions-array\" count=\"0\""
                      "></float_array>"),
            std::string::npos);
  EXPECT_NE(text.find("<accessor count=\"0\""), std::string::npos);
  EXPECT_NE(text.find("<triangles count=\"0\">"), std::string::npos);
  EXPECT_NE(text.find("<p></p>"), std::string::npos);
}

TEST(ExportDae, PartialTriangleIndicesAreStillListed) {
  Mesh mesh = OneTriangle();
  // Four indices make 4 / 3 = 1 whole triangle for the count, while the list still shows the
  // leftover fourth index.
  mesh.indices = {0, 1, 2, 2};
  // With all flags set only the vertex input remains, so the list has one number per index.
  const std::string text = WriteDae(mesh, {true, true, true});
  EXPECT_NE(text.find("<triangles count=\"1\">"), std::string::npos);
  EXPECT_EQ(ElementText(text, "p"), "0 1 2 2 ");
}

TEST(ExportDae, FloatsAreWrittenAsTheStandardStreamWritesThem) {
  Mesh mesh;
  std::string want;
  // Each value becomes the x of a vertex of its own, with y and z at 0, so the expected text gains
  // the formatted value followed by " 0 0 ".
  for (float value : kFormattedFloats) {
    mesh.vertices.emplace_back(value, 0, 0);
    want += WantFloatText(value) + " 0 0 ";
  }
  // ElementText takes the first match, and the first float_array is the one with the positions.
  EXPECT_EQ(ElementText(WriteDae(mesh), "float_array"), want);
}

TEST(DaeIo, RoundTripKeepsUsedVerticesInOrderOfFirstUse) {
  Mesh mesh = OneTriangle();
  mesh.vertices.emplace_back(7, 7, 7);  // Used by no triangle.
  // Normals and texture coordinates grow along with the vertices; if they stayed shorter, the
  // exporter would drop them and the round trip would not cover them.
  mesh.normals.emplace_back(1, 0, 0);
  mesh.texCoords.emplace_back(1, 1);
  // The importer numbers a corner when it first meets it: old 2 becomes 0, old 0 becomes 1 and old
  // 1 becomes 2. The list 2 0 1 1 0 2 therefore reads back as 0 1 2 2 1 0, and vertex 3
  // disappears.
  mesh.indices = {2, 0, 1, 1, 0, 2};
  const Mesh read = ReadDae(WriteDae(mesh));
  // The mesh comment is written on export but not read back.
  EXPECT_EQ(read.comment, "");
  EXPECT_TRUE(read.colors.empty());
  EXPECT_EQ(read.indices, (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(Flatten(read.vertices),
            (std::vector<float>{0, 0.1f, 1e6f, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(Flatten(read.normals),
            (std::vector<float>{0, 0, -1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(Flatten(read.texCoords),
            (std::vector<float>{0.5f, 1e-5f, 0, 0, 1, 0}));
}

TEST(ImportDae, ReadsTrianglesOfEveryGeometry) {
  const std::string kPositions3 = FloatSource("a", "0 0 0 1 0 0 0 1 0", 3);
  const std::string kVertexInput =
      "<input semantic=\"VERTEX\" source=\"#a\" offset=\"0\"/>";
  struct Case {
    const char* name;
    std::string document;
    // Numbering continues across geometries: after the three vertices of the first geometry, the
    // second one's "0 1 2 2 1 3" becomes 3 4 5 5 4 6.
    std::vector<int32_t> indices;
    // Three floats per vertex, in order of first use. A component past the stride, or an index
    // past the array, reads as 0: with offset 1 and stride 2, the array 9 1 2 3 4 gives (1, 2, 0)
    // and (3, 4, 0), and index 4294967295 gives (0, 0, 0).
    std::vector<float> vertices;
    std::vector<float> normals;
  };
  // The reader advances by the number of inputs, not by the highest offset plus one. With two
  // inputs both at offset 0 and "0 1 2 0 1 2", the corners start at entries 0, 2 and 4 and use the
  // values 0, 2 and 1. With a normal offset of 2 and "1 0 2 0", the first corner takes its normal
  // index from entry 2, which is 2, and the second looks at entry 4, just past the end, and takes
  // 0. Corners count as the same vertex only if all their indices agree.
  const Case kCases[] = {
      {"two geometries of 3 and 4 vertices",
       Document(Geometry(kPositions3 + "<triangles>" + kVertexInput +
                         "<p>0 1 2</p></triangles>") +
                Geometry(FloatSource("b", "5 5 5 6 6 6 7 7 7 8 8 8", 3) +
                         "<triangles><input semantic=\"VERTEX\" "
                         "source=\"#b\" offset=\"0\"/>"
                         "<p>0 1 2 2 1 3</p></triangles>")),
       {0, 1, 2, 3, 4, 5, 5, 4, 6},
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8},
       {}},
      {"shared offsets walk two entries per corner",
       Document(Geometry(kPositions3 +
                         FloatSource("n", "0 0 1 0 0 2 0 0 3", 3) +
                         "<triangles>" + kVertexInput +
                         "<input semantic=\"NORMAL\" source=\"#n\" "
                         "offset=\"0\"/><p>0 1 2 0 1 2</p></triangles>")),
       {0, 1, 2},
       {0, 0, 0, 0, 1, 0, 1, 0, 0},
       {0, 0, 1, 0, 0, 3, 0, 0, 2}},
      {"POSITION in triangles is ignored",
       Document(Geometry(kPositions3 +
                         "<triangles><input semantic=\"POSITION\" "
                         "source=\"#a\" offset=\"0\"/><p>1 2 0</p>"
                         "</triangles>")),
       {0, 0, 0},
       {},
       {}},
      {"any semantic in vertices leads to the source",
       Document(Geometry(kPositions3 +
                         "<vertices id=\"v\"><input semantic=\"WHATEVER\" "
                         "source=\"#a\"/></vertices><triangles>"
                         "<input semantic=\"VERTEX\" source=\"#v\" "
                         "offset=\"0\"/><p>2 1 0 </p></triangles>")),
       {0, 1, 2},
       {0, 1, 0, 1, 0, 0, 0, 0, 0},
       {}},
      {"repeated source id appends values",
       Document(
           Geometry(FloatSource("a", "1 1 1", 3) + "<triangles></triangles>") +
           Geometry(FloatSource("a", "2 2 2", 3) + "<triangles>" +
                    kVertexInput + "<p>1 1 0</p></triangles>")),
       {0, 0, 1},
       {2, 2, 2, 1, 1, 1},
       {}},
      {"offset, stride and values outside the array",
       Document(Geometry("<source id=\"a\"><float_array>9 1 2 3 4"
                         "</float_array><technique_common><accessor "
                         "stride=\"2\" offset=\"1\"/></technique_common>"
                         "</source><triangles>" +
                         kVertexInput + "<p>0 1 4294967295</p></triangles>")),
       {0, 1, 2},
       {1, 2, 0, 3, 4, 0, 0, 0, 0},
       {}},
      {"exponents of one digit and without a sign",
       Document(Geometry(FloatSource("a", "1e5 1e15 2.5E-3 1.5e+2 0 0", 3) +
                         "<triangles>" + kVertexInput +
                         "<p>0 1</p></triangles>")),
       {0, 1},
       {1e5f, 1e15f, static_cast<float>(2.5e-3), 150, 0, 0},
       {}},
      {"one position with two normals makes two vertices",
       Document(Geometry(kPositions3 + FloatSource("n", "0 0 1 0 1 0", 3) +
                         "<triangles>" + kVertexInput +
                         "<input semantic=\"NORMAL\" source=\"#n\" "
                         "offset=\"1\"/><p>2 0 2 1 2 0</p></triangles>")),
       {0, 1, 0},
       {0, 1, 0, 0, 1, 0},
       {0, 0, 1, 0, 1, 0}},
      {"an offset that lands on the end of p reads 0",
       Document(Geometry(kPositions3 +
                         FloatSource("n", "0 0 1 0 1 0 1 0 0", 3) +
                         "<triangles>" + kVertexInput +
                         "<input semantic=\"NORMAL\" source=\"#n\" "
                         "offset=\"2\"/><p>1 0 2 0</p></triangles>")),
       {0, 1},
       {1, 0, 0, 0, 1, 0},
       {1, 0, 0, 0, 0, 1}},
      {"long and odd tokens",
       Document(Geometry(FloatSource("a",
                                     std::string(149, '0') + "1 +2.5 "
                                                             "0x10 1e999 abc",
                                     3) +
                         FloatSource("b", "0 0 0", 3) + "<triangles>" +
                         kVertexInput + "<p>0 +1 -0 x</p></triangles>")),
       {0, 1, 0, 0},
       {1, 2.5f, 16, std::numeric_limits<float>::infinity(), 0, 0},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = ReadDae(c.document);
    EXPECT_EQ(mesh.indices, c.indices);
    EXPECT_EQ(Flatten(mesh.vertices), c.vertices);
    EXPECT_EQ(Flatten(mesh.normals), c.normals);
    // No row has an input for texture coordinates or colors, so both must stay empty.
    EXPECT_TRUE(mesh.texCoords.empty());
    EXPECT_TRUE(mesh.colors.empty());
  }
}

TEST(ImportDae, GeometryWithoutNormalsLeavesNormalsShort) {
  const std::string kTriangle =
      "<triangles><input semantic=\"VERTEX\" source=\"#a\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#a\" offset=\"0\"/>"
      "<p>0 1 2</p></triangles>";
  // The second geometry has no source of its own and refers to "#a" from the first, so ids have to
  // stay known across the geometries of a document.
  const Mesh mesh = ReadDae(
      Document(Geometry(FloatSource("a", "0 0 0 1 0 0 0 1 0", 3) + kTriangle) +
               Geometry("<triangles><input semantic=\"VERTEX\" source=\"#a\" "
                        "offset=\"0\"/><p>0 1 2</p></triangles>")));
  // The first geometry has two inputs and three numbers, so corners start at entries 0 and 2 and
  // give two vertices with normals. The second has one input and gives three vertices without: 2 +
  // 3 = 5 vertices but 2 normals.
  EXPECT_EQ(mesh.vertices.size(), 5u);
  EXPECT_EQ(mesh.normals.size(), 2u);
  EXPECT_FALSE(mesh.HasNormals());
}

TEST(ImportDae, MissingPartsNeitherCrashNorLoop) {
  struct Case {
    const char* name;
    std::string document;
    // Corners read, which may exceed the vertices made. With two inputs, "1 1 1" gives corners at
    // entries 0 and 2; the offsets -1 and 7 both fall outside the list and read 0, so the two
    // corners share one vertex. With no inputs the step would be 0, and the reader must give up
    // instead of looping.
    size_t indices;
    // Stays 0 if no input has the VERTEX semantic, even where corners are counted.
    size_t vertices;
  };
  const std::string kSource = FloatSource("a", "0 0 0 1 1 1", 3);
  const Case kCases[] = {
      {"empty document element", "<COLLADA/>", 0, 0},
      {"no geometry", "<COLLADA><library_geometries/></COLLADA>", 0, 0},
      {"geometry without mesh",
       "<COLLADA><library_geometries><geometry/></library_geometries>"
       "</COLLADA>",
       0, 0},
      {"mesh without triangles", Document(Geometry(kSource)), 0, 0},
      {"triangles without inputs",
       Document(Geometry(kSource + "<triangles><p>0 1 2</p></triangles>")), 0,
       0},
      {"triangles without p",
       Document(Geometry(kSource + "<triangles><input semantic=\"VERTEX\" "
                                   "source=\"#a\"/></triangles>")),
       0, 0},
      {"offsets past the end of p",
       Document(Geometry(kSource +
                         "<triangles><input semantic=\"VERTEX\" source=\"#a\" "
                         "offset=\"-1\"/><input semantic=\"NORMAL\" "
                         "source=\"#a\" offset=\"7\"/><p>1 1 1</p>"
                         "</triangles>")),
       2, 1},
      {"source without id, accessor or array",
       Document(Geometry("<source/><source><float_array/></source>"
                         "<vertices><input/></vertices>"
                         "<triangles><input semantic=\"VERTEX\" source=\"#\" "
                         "offset=\"0\"/><p>0 0 0</p></triangles>")),
       3, 1},
      {"input without attributes",
       Document(
           Geometry(kSource + "<triangles><input/><p>0 0</p></triangles>")),
       2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = ReadDae(c.document);
    EXPECT_EQ(mesh.indices.size(), c.indices);
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
  }
}

TEST(ImportDae, UnknownSourceThrowsErrorAndKeepsEarlierGeometries) {
  const std::string kGood =
      Geometry(FloatSource("a", "0 0 0 1 0 0 0 1 0", 3) +
               "<triangles><input semantic=\"VERTEX\" source=\"#a\" "
               "offset=\"0\"/><p>0 1 2</p></triangles>");
  // The second geometry's triangles name an unknown id, or a vertex entry
  // whose only input names an unknown id.
  const std::string kBadGeometries[] = {
      Geometry("<triangles><input semantic=\"VERTEX\" source=\"#missing\" "
               "offset=\"0\"/><p>0 1 2</p></triangles>"),
      Geometry("<vertices id=\"v\"><input source=\"#nothing\"/></vertices>"
               "<triangles><input semantic=\"VERTEX\" source=\"#v\" "
               "offset=\"0\"/><p>0 1 2</p></triangles>"),
  };
  for (const std::string& bad : kBadGeometries) {
    SCOPED_TRACE(bad);
    // The good geometry comes first, so its vertices are already in the mesh when the lookup in
    // the second one fails.
    std::string geometries = kGood;
    geometries += bad;
    const std::string document = Document(geometries);
    std::istringstream in(document);
    Mesh mesh;
    // The exception is a plain std::string, which a handler for std::exception does not catch;
    // callers of the importer need a handler of its own for it.
    EXPECT_THAT([&] { Import_DAE(in, &mesh); },
                Throws<std::string>(Eq("Error")));
    // Three of each are the first geometry's; the failing one must add nothing.
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.indices.size(), 3u);
  }
}

TEST(ImportDae, UnreadableInputLeavesTheMeshUntouched) {
  const char* kTexts[] = {"", "<COLLADA><unclosed></COLLADA>", "not xml <"};
  // One mesh serves all attempts. Its comment acts as a marker, because a successful read clears
  // it.
  Mesh mesh;
  mesh.comment = "kept";
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    // The stream variant returns quietly for a document it cannot parse, so a caller learns of the
    // failure only from the unchanged mesh. The file variant below throws instead.
    Import_DAE(in, &mesh);
    EXPECT_EQ(mesh.comment, "kept");
  }

  EXPECT_THAT(
      [&] { Import_DAE("/nonexistent/dir/in.dae", &mesh); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not open input file.")));
  EXPECT_EQ(mesh.comment, "kept");
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A document whose first geometry holds one triangle and whose asset holds
// `inner` inside elements that nest `levels` deep below it.
std::string WithAsset(int levels, const std::string& inner) {
  // COLLADA is at depth 1 and asset at depth 2, so `inner` starts at depth levels + 3. Since the
  // triangle is always there, a test can tell a document that was read from one that was refused
  // by its three indices.
  return "<COLLADA><asset>" + Repeated("<n>", levels) + inner +
         Repeated("</n>", levels) + "</asset><library_geometries>" +
         Geometry(FloatSource("a", "0 0 0 1 0 0 0 1 0", 3) +
                  "<triangles><input semantic=\"VERTEX\" source=\"#a\" "
                  "offset=\"0\"/><p>0 1 2</p></triangles>") +
         "</library_geometries></COLLADA>";
}

// A document as above whose deepest element is at `depth`.
std::string NestedDocument(int depth) {
  // The wrapper puts `inner` three levels below its own count: depth 10 takes 7 wrappers. The
  // geometry itself reaches depth 7 at its accessor, so the leaf is the deepest element only from
  // 7 on.
  return WithAsset(depth - 3, "<leaf/>");
}

// Writes `text` to a file of its own; the file is removed afterwards.
class TempFile {
 public:
  // Works only inside a running test, whose name goes into the path. Two live objects in one test
  // would share a file, so the loops let each go before making the next.
  explicit TempFile(const std::string& text)
      : path_(testing::TempDir() + "/collada_io_test_" +
              testing::UnitTest::GetInstance()->current_test_info()->name() +
              ".dae") {
    // Binary mode keeps line ends and NUL bytes as given. The temporary stream closes at the end
    // of this statement, so the content is complete before a reader opens the file.
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  // The pointer is valid only as long as this object lives.
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

TEST(ImportDae, HostileFilesGiveTheUnreadableDocumentResult) {
  struct Case {
    const char* name;
    std::string text;
    // If true, the triangle must arrive through both variants; if false, the stream variant leaves
    // the mesh alone and the file variant throws.
    bool readable;
  };
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += "<a>";
  // 200,000 pieces of markup with about 500 elements open around each: the
  // library would walk some 10^8 steps for 800 KB.
  const std::string dense_elements = WithAsset(500, Repeated("<e/>", 200000));
  // This markup opens no element, so the depth stays at the wrapper's; the amount of it at that
  // depth is what has to be refused.
  const std::string dense_markup = WithAsset(500, Repeated("<!>", 200000));
  // Elements of a typical size, 20 deep: far within the bound.
  const std::string wide =
      WithAsset(20, Repeated("<node id=\"n\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 "
                             "0 0 0 1</matrix></node>",
                             20000));
  // An '&' that starts no entity names no encoding, and the lead byte
  // before each end tag would hide it in UTF-8: 40,000 elements deep.
  const std::string ampersand_encoding =
      "<?xml version=\"1.0\" encoding=\"&\"?>" +
      WithAsset(0, Repeated("<a>\xc3</a>", 40000));
  // The library compares every attribute with all before it.
  std::string attributes = "<e";
  // The names all differ, so each new one is compared with all before it: about 20,000^2 / 2 = 2 x
  // 10^8 comparisons for a single tag.
  for (int i = 0; i < 20000; ++i)
    attributes += " a" + std::to_string(i) + "=''";
  attributes += "/>";
  // A lead byte would step over the NUL; the text ends there, before the
  // end tag.
  const std::string nul_after_lead_byte =
      "\xef\xbb\xbf<COLLADA>" + std::string(1000000, 'x') +
      std::string("\xef\0y", 3) + Repeated("<b/>", 8000) + "</COLLADA>";
  // The NUL is added as a string of length 1, because a literal would end at it. The unclosed tag
  // behind it would make the document unreadable if the reader went on.
  const std::string after_nul =
      WithAsset(0, "") + std::string(1, '\0') + "<unclosed>";
  const Case kCases[] = {
      {"'&' for the encoding, lead bytes before end tags", ampersand_encoding,
       true},
      {"20,000 attributes on one element", WithAsset(0, attributes), false},
      {"a NUL after a lead byte ends the text", nul_after_lead_byte, false},
      {"nothing after a NUL is read", after_nul, true},
      {"nesting at the limit", NestedDocument(kDaeMaxNesting), true},
      {"nesting one past the limit", NestedDocument(kDaeMaxNesting + 1), false},
      {"100,000 nested elements", Nested(100000), false},
      {"100,000 unclosed elements", unclosed, false},
      {"dense markup near the limit", dense_elements, false},
      {"dense other markup near the limit", dense_markup, false},
      {"wide document of moderate depth", wide, true},
      {"empty", "", false},
      {"unclosed element", "<COLLADA><unclosed></COLLADA>", false},
      {"not XML", "not xml <", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    mesh.comment = "kept";
    std::istringstream in(c.text);
    Import_DAE(in, &mesh);
    EXPECT_EQ(mesh.comment, c.readable ? "" : "kept");
    EXPECT_EQ(mesh.indices.size(), c.readable ? 3u : 0u);

    // The same bytes go through a file, since that variant has its own way of loading the text and
    // of reporting failure.
    const TempFile file(c.text);
    Mesh from_file;
    from_file.comment = "kept";
    if (c.readable) {
      Import_DAE(file.path(), &from_file);
      EXPECT_EQ(from_file.indices.size(), 3u);
    } else {
      // A refused document gives the same message as a file that cannot be opened, so the text
      // does not tell the two apart.
      EXPECT_THAT([&] { Import_DAE(file.path(), &from_file); },
                  ThrowsMessage<std::runtime_error>(
                      StrEq("Could not open input file.")));
      EXPECT_EQ(from_file.comment, "kept");
    }
  }
}

// Makes the Turkish locale, whose single-byte lower case of 'I' is not 'i',
// in a folder of the test's own and names it in LOCPATH. Returns the
// locale's name, or an empty name with the reason in `*reason`.
std::string MakeTurkishLocale(std::string* reason) {
  const std::string folder = testing::TempDir() + "/collada_io_test_locales";
  const std::string command = "mkdir -p '" + folder +
                              "' && localedef -i tr_TR -f UTF-8 '" + folder +
                              "/tr_TR.UTF-8' >/dev/null 2>&1";
  // The command is joined with &&, so a failure of either step ends up here, and its own output is
  // discarded.
  if (std::system(command.c_str()) != 0) {
    *reason = "localedef cannot make tr_TR.UTF-8 (no locale sources?)";
    return "";
  }
  // Has to be set before setlocale looks the name up. It affects the whole process, so the caller
  // must unset it.
  setenv("LOCPATH", folder.c_str(), 1);
  return "tr_TR.UTF-8";
}

// The host app's character classes must not change how the library reads
// the markup: under them a declaration's "VERSION" is no attribute, and its
// value's "<a>" would open an element, 100,000 deep.
TEST(ImportDae, HostLocaleDoesNotSteerTheLibrary) {
  std::string reason;
  const std::string turkish = MakeTurkishLocale(&reason);
  if (turkish.empty()) GTEST_SKIP() << reason;
  // Copied into a string because a later setlocale call may overwrite the buffer that the returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, turkish.c_str()) == nullptr) {
    unsetenv("LOCPATH");
    GTEST_SKIP() << "the made locale " << turkish << " does not load";
  }
  // Confirms that the locale really has the odd lower case; without it the reads below would prove
  // nothing.
  EXPECT_NE(std::tolower('I'), 'i');
  const std::string text =
      WithAsset(0, Repeated("<?xml VERSION=\"><a>\"?>", 100000));
  const Mesh mesh = ReadDae(text);
  EXPECT_EQ(mesh.indices.size(), 3u);
  const TempFile file(text);
  Mesh from_file;
  Import_DAE(file.path(), &from_file);
  EXPECT_EQ(from_file.indices.size(), 3u);
  // The character classes have to be restored after an import, unlike the numeric locale, which
  // the importers leave at "C".
  EXPECT_NE(std::tolower('I'), 'i');  // The host's classes are back.
  std::setlocale(LC_CTYPE, previous.c_str());
  unsetenv("LOCPATH");
}

// 20,000 sources under one id, each with one value in text that promises
// two: the values appended so far must not be copied anew for each.
TEST(ImportDae, RepeatedSourceAppendsWithoutCopyingAllValuesEachTime) {
  constexpr int kSources = 20000;
  // Only the last source carries an accessor, with stride 3. Index 6666 then starts at 6666 x 3 =
  // 19998, so x and y are the last two of the 20,000 values and z lies past the end and reads 0.
  const std::string document = Document(Geometry(
      Repeated("<source id=\"a\"><float_array><![CDATA[1       ]]>"
               "</float_array></source>",
               kSources - 1) +
      FloatSource("a", "1", 3) +
      "<triangles><input semantic=\"VERTEX\" source=\"#a\" offset=\"0\"/>"
      "<p>6666</p></triangles>"));
  // Parsed ahead of time and passed in as a document, so that the XML library's own allocations
  // stay out of the count.
  TiXmlDocument doc;
  doc.Parse(document.c_str());
  ASSERT_FALSE(doc.Error());
  Mesh mesh;
  g_allocated = 0;
  g_counting = true;
  Import_DAE(doc, &mesh);
  // Switched off before the checks, whose vectors and messages would otherwise be counted. The
  // limit below comes to 256 x 20,000 = 5,120,000 bytes, against 800,000,000 for copying all
  // values each time.
  g_counting = false;
  // Values 19998 and 19999 are the last two appended.
  EXPECT_EQ(Flatten(mesh.vertices), (std::vector<float>{1, 1, 0}));
  // Copying all values for each source would take 4 x 20,000^2 / 2 bytes.
  EXPECT_LT(g_allocated.load(), uint64_t{256} * kSources);
}

TEST(ImportDae, PathsThatAreNoReadableFileThrow) {
  // Besides a path that does not exist, these are a directory, a device that is empty at once and
  // one that never ends; reading the last until its end would never return.
  for (const char* path :
       {"/nonexistent/dir/in.dae", "/", "/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(path);
    Mesh mesh;
    mesh.comment = "kept";
    EXPECT_THAT(
        [&] { Import_DAE(path, &mesh); },
        ThrowsMessage<std::runtime_error>(StrEq("Could not open input file.")));
    EXPECT_EQ(mesh.comment, "kept");
  }
}

TEST(ImportDae, FileVariantReadsLineEndsAsTheLibraryLoadsThem) {
  // Carriage returns, alone or before a line feed, stand between tags, between floats and between
  // indices, and must separate numbers like other white space.
  const TempFile file(
      "<COLLADA>\r\n<library_geometries>\r" +
      Geometry(FloatSource("a", "0 0 0\r\n1 0 0\r0 1 0", 3) +
               "<triangles><input semantic=\"VERTEX\" source=\"#a\" "
               "offset=\"0\"/><p>2\r1\r\n0</p></triangles>") +
      "</library_geometries></COLLADA>\r\n");
  Mesh mesh;
  Import_DAE(file.path(), &mesh);
  // The list 2 1 0 is numbered by first use, so the indices come out ascending and the vertices in
  // reverse order.
  EXPECT_EQ(mesh.indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Flatten(mesh.vertices),
            (std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0, 0}));
}

TEST(ImportDae, ClearsTheMeshItFills) {
  Mesh mesh = OneTriangle();
  // Fills colors too and gives the vertices a length unlike the result's, so that anything left
  // from before the import would show.
  mesh.colors.resize(3);
  mesh.vertices.resize(5);
  const std::string document =
      Document(Geometry(FloatSource("a", "4 5 6", 3) +
                        "<triangles><input semantic=\"VERTEX\" source=\"#a\" "
                        "offset=\"0\"/><p>0 0 0</p></triangles>"));
  std::istringstream in(document);
  Import_DAE(in, &mesh);
  EXPECT_EQ(mesh.comment, "");
  EXPECT_EQ(mesh.indices, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(Flatten(mesh.vertices), (std::vector<float>{4, 5, 6}));
  EXPECT_TRUE(mesh.normals.empty());
  EXPECT_TRUE(mesh.texCoords.empty());
  EXPECT_TRUE(mesh.colors.empty());
}

// Attributes of several digits, each digit 0 to 9 among them, and with a
// leading sign or space: positions start at value 19 and step by 10, normals
// start at 29 and step by 3.
TEST(ImportDae, ReadsAttributesOfSeveralDigits) {
  // Each value equals its own position in the array, so the floats read back tell directly which
  // entries were used.
  std::string values;
  for (int i = 0; i < 60; ++i) values += std::to_string(i) + " ";
  // Stride and offset are passed as text, so that a sign, a leading space or a doubled zero
  // reaches the parser unchanged.
  const auto source = [&values](const char* id, const char* stride,
                                const char* offset) {
    return std::string("<source id=\"") + id + "\"><float_array>" + values +
           "</float_array><technique_common><accessor stride=\"" + stride +
           "\" offset=\"" + offset + "\"/></technique_common></source>";
  };
  // Both inputs share offset 0, one of them written "00", and two inputs make a step of 2, so the
  // corners use entries 0, 2 and 4 of "0 0 1 1 2 2", which are 0, 1 and 2.
  const Mesh mesh = ReadDae(Document(Geometry(
      source("a", "10", "19") + source("n", "+3", " 29") +
      "<triangles><input semantic=\"VERTEX\" source=\"#a\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#n\" offset=\"00\"/>"
      "<p>0 0 1 1 2 2</p></triangles>")));
  EXPECT_EQ(mesh.indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Flatten(mesh.vertices),
            (std::vector<float>{19, 20, 21, 29, 30, 31, 39, 40, 41}));
  EXPECT_EQ(Flatten(mesh.normals),
            (std::vector<float>{29, 30, 31, 32, 33, 34, 35, 36, 37}));
}

TEST(DaeIo, FileVariantsRoundTripAndReportFailures) {
  const std::string path = testing::TempDir() + "/collada_io_test.dae";
  Mesh mesh = OneTriangle();
  Options options;
  Export_DAE(path.c_str(), &mesh, options);
  Mesh read;
  Import_DAE(path.c_str(), &read);
  // Removed before the checks, so that a failed expectation leaves no file behind.
  std::remove(path.c_str());
  // The indices 0 1 2 are already in order of first use, so here the vertices come back unchanged
  // in order.
  EXPECT_EQ(Flatten(read.vertices), Flatten(mesh.vertices));
  EXPECT_EQ(read.indices, mesh.indices);

  EXPECT_THAT(
      [&] { Export_DAE("/nonexistent/dir/out.dae", &mesh, options); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not open output file.")));
}

TEST(DaeIo, ExportToAFullDeviceThrows) {
  // A small document fails only when the file is closed, a larger one
  // already while it is written.
  Mesh small = OneTriangle();
  Mesh large;
  for (int i = 0; i < 20000; ++i) {
    // Each vertex prints its own number, which makes the text long enough to fail during the
    // writing, before the close.
    large.vertices.emplace_back(static_cast<float>(i), 0.5f, 0.25f);
    large.indices.push_back(i);
  }
  Options options;
  for (Mesh* mesh : {&small, &large}) {
    SCOPED_TRACE(mesh->vertices.size());
    // The device opens without trouble and fails on writing for lack of space, hence a message
    // other than the one for a path that cannot be opened.
    EXPECT_THAT([&] { Export_DAE("/dev/full", mesh, options); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Could not write output file.")));
  }
}

TEST(DaeIo, ImportersAndFileExporterSetTheNumericLocaleToC) {
  // This locale has a name other than "C", so asking for the current name shows whether a call
  // changed it.
  if (std::setlocale(LC_NUMERIC, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  Mesh mesh = OneTriangle();
  Options options;
  // The stream exporter is the exception: it must leave the numeric locale as it found it.
  WriteDae(mesh);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");

  ReadDae("<COLLADA/>");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  // Set again before each further call, because the one before has already switched to "C" and the
  // next check would pass without testing anything.
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  TiXmlDocument doc;
  doc.Parse("<COLLADA/>");
  Import_DAE(doc, &mesh);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  std::setlocale(LC_NUMERIC, "C.UTF-8");
  const std::string path = testing::TempDir() + "/collada_io_locale.dae";
  Export_DAE(path.c_str(), &mesh, options);
  std::remove(path.c_str());
  // The last call leaves "C", the setting a C or C++ program starts with, so nothing needs
  // restoring for later tests.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
