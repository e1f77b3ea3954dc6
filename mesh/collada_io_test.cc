#include "mesh/collada_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/testing/mesh_values.h"

namespace {

using ::testing::Eq;
using ::testing::StrEq;
using ::testing::Throws;
using ::testing::ThrowsMessage;

Mesh OneTriangle() {
  Mesh mesh;
  mesh.comment = "one <triangle> & more";
  mesh.vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0.1f, 1e6f)};
  mesh.normals = {Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, -1)};
  mesh.texCoords = {Vector2(0, 0), Vector2(1, 0), Vector2(0.5f, 1e-5f)};
  mesh.indices = {0, 1, 2};
  return mesh;
}

std::string WriteDae(Mesh mesh, Options options = Options()) {
  std::ostringstream out;
  Export_DAE(out, &mesh, options);
  return out.str();
}

// Reads `text` through the stream variant.
Mesh ReadDae(const std::string& text) {
  std::istringstream in(text);
  Mesh mesh;
  Import_DAE(in, &mesh);
  return mesh;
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

std::string FloatSource(const std::string& id, const std::string& values,
                        int stride) {
  return "<source id=\"" + id + "\"><float_array>" + values +
         "</float_array><technique_common><accessor stride=\"" +
         std::to_string(stride) + "\"/></technique_common></source>";
}

// The raw text of the first element named `name` in the printed document.
std::string ElementText(const std::string& document, const std::string& name) {
  size_t open = document.find("<" + name);
  while (open != std::string::npos &&
         std::string(" />").find(document[open + 1 + name.size()]) ==
             std::string::npos) {
    open = document.find("<" + name, open + 1);
  }
  if (open == std::string::npos) return "<missing>";
  const size_t start = document.find('>', open) + 1;
  return document.substr(start, document.find("</" + name, start) - start);
}

TEST(ExportDae, StreamVariantPrintsTheDocument) {
  std::ifstream golden("testdata/one_triangle.dae");
  ASSERT_TRUE(golden.good());
  std::stringstream want;
  want << golden.rdbuf();

  std::string text = WriteDae(OneTriangle());
  const std::regex stamp("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d");
  std::smatch created;
  ASSERT_TRUE(std::regex_search(text, created, stamp));
  const std::string first = created.str();
  EXPECT_EQ(ElementText(text, "created"), first);
  EXPECT_EQ(ElementText(text, "modified"), first);
  EXPECT_EQ(std::regex_replace(text, stamp, "STAMP"), want.str());
}

TEST(ExportDae, WritesOnlyAttributesThatArePresentAndKept) {
  struct Case {
    const char* name;
    Options options;
    size_t normals;  // Entries in the mesh.
    bool has_normals;
    bool has_texcoords;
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
    EXPECT_EQ(text.find("Mesh-1-normals\"") != std::string::npos,
              c.has_normals);
    EXPECT_EQ(text.find("\"NORMAL\"") != std::string::npos, c.has_normals);
    EXPECT_EQ(text.find("Mesh-1-map1\"") != std::string::npos, c.has_texcoords);
    if (c.has_texcoords) {
      const std::string offset = c.has_normals ? "2" : "1";
      EXPECT_NE(
          text.find("<input offset=\"" + offset + "\" semantic=\"TEXCOORD\""),
          std::string::npos);
    }
    EXPECT_EQ(ElementText(text, "p"), c.p);
  }
}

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
  mesh.indices = {0, 1, 2, 2};
  const std::string text = WriteDae(mesh, {true, true, true});
  EXPECT_NE(text.find("<triangles count=\"1\">"), std::string::npos);
  EXPECT_EQ(ElementText(text, "p"), "0 1 2 2 ");
}

TEST(ExportDae, FloatsAreWrittenAsTheStandardStreamWritesThem) {
  Mesh mesh;
  std::string want;
  for (float value : kFormattedFloats) {
    mesh.vertices.emplace_back(value, 0, 0);
    want += WantFloatText(value) + " 0 0 ";
  }
  EXPECT_EQ(ElementText(WriteDae(mesh), "float_array"), want);
}

TEST(DaeIo, RoundTripKeepsUsedVerticesInOrderOfFirstUse) {
  Mesh mesh = OneTriangle();
  mesh.vertices.emplace_back(7, 7, 7);  // Used by no triangle.
  mesh.normals.emplace_back(1, 0, 0);
  mesh.texCoords.emplace_back(1, 1);
  mesh.indices = {2, 0, 1, 1, 0, 2};
  const Mesh read = ReadDae(WriteDae(mesh));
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
    std::vector<int32_t> indices;
    std::vector<float> vertices;
    std::vector<float> normals;
  };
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
    EXPECT_TRUE(mesh.texCoords.empty());
    EXPECT_TRUE(mesh.colors.empty());
  }
}

TEST(ImportDae, GeometryWithoutNormalsLeavesNormalsShort) {
  const std::string kTriangle =
      "<triangles><input semantic=\"VERTEX\" source=\"#a\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#a\" offset=\"0\"/>"
      "<p>0 1 2</p></triangles>";
  const Mesh mesh = ReadDae(
      Document(Geometry(FloatSource("a", "0 0 0 1 0 0 0 1 0", 3) + kTriangle) +
               Geometry("<triangles><input semantic=\"VERTEX\" source=\"#a\" "
                        "offset=\"0\"/><p>0 1 2</p></triangles>")));
  EXPECT_EQ(mesh.vertices.size(), 5u);
  EXPECT_EQ(mesh.normals.size(), 2u);
  EXPECT_FALSE(mesh.HasNormals());
}

TEST(ImportDae, MissingPartsNeitherCrashNorLoop) {
  struct Case {
    const char* name;
    std::string document;
    size_t indices;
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
    std::string geometries = kGood;
    geometries += bad;
    const std::string document = Document(geometries);
    std::istringstream in(document);
    Mesh mesh;
    EXPECT_THAT([&] { Import_DAE(in, &mesh); },
                Throws<std::string>(Eq("Error")));
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.indices.size(), 3u);
  }
}

TEST(ImportDae, UnreadableInputLeavesTheMeshUntouched) {
  const char* kTexts[] = {"", "<COLLADA><unclosed></COLLADA>", "not xml <"};
  Mesh mesh;
  mesh.comment = "kept";
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    Import_DAE(in, &mesh);
    EXPECT_EQ(mesh.comment, "kept");
  }

  EXPECT_THAT(
      [&] { Import_DAE("/nonexistent/dir/in.dae", &mesh); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not open input file.")));
  EXPECT_EQ(mesh.comment, "kept");
}

TEST(DaeIo, FileVariantsRoundTripAndReportFailures) {
  const std::string path = testing::TempDir() + "/collada_io_test.dae";
  Mesh mesh = OneTriangle();
  Options options;
  Export_DAE(path.c_str(), &mesh, options);
  Mesh read;
  Import_DAE(path.c_str(), &read);
  std::remove(path.c_str());
  EXPECT_EQ(Flatten(read.vertices), Flatten(mesh.vertices));
  EXPECT_EQ(read.indices, mesh.indices);

  EXPECT_THAT(
      [&] { Export_DAE("/nonexistent/dir/out.dae", &mesh, options); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not open output file.")));
}

TEST(DaeIo, ImportersAndFileExporterSetTheNumericLocaleToC) {
  if (std::setlocale(LC_NUMERIC, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  Mesh mesh = OneTriangle();
  Options options;
  WriteDae(mesh);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");

  ReadDae("<COLLADA/>");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  std::setlocale(LC_NUMERIC, "C.UTF-8");
  TiXmlDocument doc;
  doc.Parse("<COLLADA/>");
  Import_DAE(doc, &mesh);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  std::setlocale(LC_NUMERIC, "C.UTF-8");
  const std::string path = testing::TempDir() + "/collada_io_locale.dae";
  Export_DAE(path.c_str(), &mesh, options);
  std::remove(path.c_str());
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
