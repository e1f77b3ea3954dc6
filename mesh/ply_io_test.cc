/*
 * Runs the PLY reader and writer on small files made from strings and compares the meshes, texts
 * and exception messages with exact expectations. ReadPly, ReadError and WritePly carry each case
 * through a temporary file that is removed when they return. The import tests cover attributes,
 * comments, property order and refused input; the export tests cover layout, block output, dropped
 * attributes and number format. The last tests check the round trip, the numeric locale and failed
 * output.
 */
#include "mesh/ply_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/testing/mesh_values.h"

namespace {

using mesh_testing::Flatten;
using mesh_testing::kFormattedFloats;
using mesh_testing::WantFloatText;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// A file path under the test's temporary folder, removed afterwards.
class TempPath {
 public:
  TempPath() {
    // Tests run in parallel processes: the process id keeps paths apart.
    static int counter = 0;
    path_ = testing::TempDir() + "/ply_io_test_" + std::to_string(getpid()) +
            "_" + std::to_string(counter++) + ".ply";
  }
  ~TempPath() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

  void Write(const std::string& contents) const {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a reader opens it. Binary mode keeps the bytes of binary PLY bodies unchanged.
    std::ofstream(path_, std::ios::binary) << contents;
  }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
};

Mesh ReadPly(const std::string& contents) {
  TempPath file;
  file.Write(contents);
  Mesh mesh;
  Import_PLY(file.path(), &mesh);
  return mesh;
}

// Returns the message of the std::runtime_error that reading `contents`
// throws, and the mesh as it is left.
std::string ReadError(const std::string& contents, Mesh* mesh) {
  TempPath file;
  file.Write(contents);
  try {
    // Only std::runtime_error is caught; an exception of another type leaves the function and
    // fails the test.
    Import_PLY(file.path(), mesh);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // This differs from every message the importer throws, so a missing failure shows as a mismatch.
  return "no error";
}

// The mesh is taken by value because Export_PLY wants a non-const pointer. The export closes its
// file before returning, so the text can be read back at once.
std::string WritePly(Mesh mesh, Options options = Options()) {
  TempPath file;
  Export_PLY(file.path(), &mesh, options);
  return file.Read();
}

// Each vertex line holds position, normal, texture coordinates and colour. Export puts texture
// coordinates before normals, so the round trip test makes the reader handle both layouts.
const char kFullFile[] =
    "ply\n"
    "format ascii 1.0\n"
    "comment made by hand\n"
    "comment second\n"
    "element vertex 3\n"
    "property float x\nproperty float y\nproperty float z\n"
    "property float nx\nproperty float ny\nproperty float nz\n"
    "property float s\nproperty float t\n"
    "property uchar red\nproperty uchar green\nproperty uchar blue\n"
    "element face 1\n"
    "property list uchar int vertex_indices\n"
    "end_header\n"
    "0 0 0 0 0 1 0 0 255 0 51\n"
    "1 0 0 0 0 1 1 0 0 255 0\n"
    "0 1 0 0 0 1 0 1 0 0 255\n"
    "3 0 1 2\n";

TEST(ImportPly, ReadsEveryAttributeAndJoinsComments) {
  const Mesh mesh = ReadPly(kFullFile);
  EXPECT_EQ(mesh.comment, "made by hand second");
  EXPECT_EQ(mesh.indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Flatten(mesh.vertices),
            (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(Flatten(mesh.normals),
            (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
  ASSERT_EQ(mesh.texCoords.size(), 3u);
  EXPECT_EQ(mesh.texCoords[1].x, 1.0f);
  EXPECT_EQ(mesh.texCoords[2].y, 1.0f);
  ASSERT_EQ(mesh.colors.size(), 3u);
  EXPECT_EQ(mesh.colors[0].x, 1.0f);
  // The first vertex has blue 51, and 51 / 255 is 0.2.
  EXPECT_FLOAT_EQ(mesh.colors[0].z, 0.2f);
  EXPECT_EQ(mesh.colors[1].y, 1.0f);
  EXPECT_EQ(mesh.colors[2].w, 0.0f);  // Alpha is never read.
}

TEST(ImportPly, JoinsEveryCommentWithOneSpace) {
  struct Case {
    const char* comments;
    const char* joined;
  };
  // In the last case the comments are empty, "middle" and empty. A space goes in before the second
  // and before the third, which gives " middle ".
  const Case kCases[] = {
      {"comment one\n", "one"},
      {"comment one\ncomment two words\n", "one two words"},
      {"comment\ncomment middle\ncomment\n", " middle "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.comments);
    // The vertex element has x alone, which is enough: the importer takes the vertex count from x.
    const Mesh mesh =
        ReadPly(std::string("ply\nformat ascii 1.0\n") + c.comments +
                "element vertex 1\nproperty float x\n"
                "element face 1\n"
                "property list uchar int vertex_indices\n"
                "end_header\n0\n3 0 0 0\n");
    EXPECT_EQ(mesh.comment, c.joined);
  }
}

TEST(ImportPly, ReadsFaceListsAndVertexOrders) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<int32_t> indices;
    std::vector<float> vertices;
  };
  const std::string kTwoVertices =
      "ply\nformat ascii 1.0\nelement vertex 2\n"
      "property float x\nproperty float y\nproperty float z\n";
  // In the short faces case, the list of two writes 1 1 into the first face, then 0 1 0 overwrites
  // it and completes it. The final list of one puts its 1 at index 3, and the other five slots
  // stay 0. The binary case needs the explicit length 19, because zero bytes would end a C string:
  // 6 coordinates, 1 list length and 3 corners of 4 bytes.
  const Case kCases[] = {
      {"vertex_index",
       kTwoVertices + "element face 1\nproperty list uchar int vertex_index\n"
                      "end_header\n1 2 3\n4 5 6\n3 1 0 1\n",
       {1, 0, 1},
       {1, 2, 3, 4, 5, 6}},
      // A face of one or two corners is overwritten by the next face.
      {"short faces",
       kTwoVertices + "element face 3\nproperty list uchar int vertex_indices\n"
                      "end_header\n0 0 0\n1 1 1\n2 1 1\n3 0 1 0\n1 1\n",
       {0, 1, 0, 1, 0, 0, 0, 0, 0},
       {0, 0, 0, 1, 1, 1}},
      {"binary with one-byte coordinates",
       "ply\nformat binary_little_endian 1.0\nelement vertex 2\n"
       "property uchar x\nproperty uchar y\nproperty uchar z\n"
       "element face 1\nproperty list uchar int vertex_indices\n"
       "end_header\n" +
           std::string("\x01\x02\x03\x04\x05\xff\x03\x01\0\0\0\0\0\0\0"
                       "\x01\0\0\0",
                       19),
       {1, 0, 1},
       {1, 2, 3, 4, 5, 255}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = ReadPly(c.file);
    EXPECT_EQ(mesh.indices, c.indices);
    EXPECT_EQ(Flatten(mesh.vertices), c.vertices);
    // These files declare only x, y and z, so the other vectors must keep size 0 rather than be
    // filled with zeros.
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_FALSE(mesh.HasNormals());
    EXPECT_TRUE(mesh.colors.empty());
    EXPECT_TRUE(mesh.texCoords.empty());
  }
}

TEST(ImportPly, VertexPropertiesOutOfOrderShiftIntoTheNextVertex) {
  // The counter advances on z, which comes first here, so the second
  // instance finds no free vertex for its y.
  Mesh mesh;
  EXPECT_EQ(ReadError("ply\nformat ascii 1.0\nelement vertex 2\n"
                      "property float z\nproperty float y\nproperty float x\n"
                      "element face 1\n"
                      "property list uchar int vertex_indices\nend_header\n"
                      "1 2 3\n4 5 6\n3 0 1 1\n",
                      &mesh),
            "Unable to load PLY file.");
  // Traced: z = 1 goes to vertex 0 and advances the counter, so y = 2 and x = 3 go to vertex 1.
  // Then z = 4 completes vertex 1, and y = 5 has nowhere to go, which stops the read. The mesh
  // keeps what was stored until then.
  EXPECT_EQ(Flatten(mesh.vertices), (std::vector<float>{0, 0, 1, 3, 2, 4}));
}

TEST(ImportPly, ReportsFailures) {
  // Holds a comment so that the cases can tell how far the import came: comments are copied once
  // the whole header has been read, so "kept" means the failure came later.
  const std::string kVertex =
      "ply\nformat ascii 1.0\ncomment kept\nelement vertex 1\n"
      "property float x\nproperty float y\nproperty float z\n";
  const std::string kFace =
      "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  // Counts a long holds (32 bits on 32-bit targets) but no file does.
  constexpr long kLongMax = std::numeric_limits<long>::max();
  struct Case {
    const char* name;
    std::string file;
    const char* error;
    const char* comment;  // What the mesh keeps.
  };
  // The overflow case announces 2^62 vertices where long has 64 bits. With its four properties
  // that makes 2^64 values, which would wrap to 0 without the overflow check. In the case without
  // x, the y property is there, but the vertex count stays 0.
  const Case kCases[] = {
      {"not ply", "plx\n", "Invalid PLY file.", ""},
      {"count beyond a long",
       "ply\nformat ascii 1.0\nelement vertex 99999999999999999999\n"
       "end_header\n",
       "Invalid PLY file.", ""},
      {"no faces", kVertex + "end_header\n0 0 0\n",
       "Empty PLY mesh - invalid file format?", "kept"},
      {"zero faces",
       kVertex + "element face 0\nproperty list uchar int vertex_indices\n"
                 "end_header\n0 0 0\n",
       "Empty PLY mesh - invalid file format?", "kept"},
      {"no x",
       "ply\nformat ascii 1.0\ncomment kept\nelement vertex 1\n"
       "property float y\n" +
           kFace + "0\n3 0 0 0\n",
       "Empty PLY mesh - invalid file format?", "kept"},
      {"quad", kVertex + kFace + "0 0 0\n4 0 0 0 0\n",
       "Unable to load PLY file.", "kept"},
      {"truncated body", kVertex + kFace + "0 0 0\n3 0 0\n",
       "Unable to load PLY file.", "kept"},
      {"corner beyond int", kVertex + kFace + "0 0 0\n3 0 0 1e10\n",
       "Unable to load PLY file.", "kept"},
      {"more vertices than bytes",
       "ply\nformat binary_little_endian 1.0\ncomment kept\n"
       "element vertex " +
           std::to_string(kLongMax / 4) + "\nproperty float x\n" + kFace,
       "Unable to load PLY file.", "kept"},
      {"more faces than bytes",
       kVertex + "element face " + std::to_string(kLongMax) +
           "\nproperty list uchar int vertex_indices\nend_header\n",
       "Unable to load PLY file.", "kept"},
      {"counts whose product overflows",
       "ply\nformat ascii 1.0\ncomment kept\n"
       "element vertex " +
           std::to_string(kLongMax / 2 + 1) +
           "\nproperty float x\n"
           "property float y\nproperty float z\nproperty float nx\n" +
           kFace,
       "Unable to load PLY file.", "kept"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    // Old contents show that the mesh is cleared even when the import fails.
    mesh.comment = "old";
    mesh.vertices.resize(5);
    EXPECT_EQ(ReadError(c.file, &mesh), c.error);
    EXPECT_EQ(mesh.comment, c.comment);
  }

  Mesh mesh;
  mesh.comment = "old";
  EXPECT_THAT(
      [&] { Import_PLY("/nonexistent/dir/in.ply", &mesh); },
      ThrowsMessage<std::runtime_error>(StrEq("Unable to open PLY file.")));
  // The mesh is cleared before the open is tried, so the old comment is gone although no file was
  // read.
  EXPECT_EQ(mesh.comment, "");
}

TEST(ImportPly, HostileFilesFailQuickly) {
  const std::string kStart = "ply\nformat ascii 1.0\n";
  std::string huge_header = kStart;
  // Each added line has 1009 bytes, far below the 16 KiB limit for one line, so only the limit on
  // the whole header can refuse this file.
  while (huge_header.size() <= (1 << 20)) {
    huge_header += "comment " + std::string(1000, 'c') + "\n";
  }
  struct Case {
    const char* name;
    std::string file;
    const char* error;
  };
  const Case kCases[] = {
      {"header line without end",
       kStart + "comment " + std::string(1 << 20, 'c'), "Invalid PLY file."},
      {"header line of 20000 bytes",
       kStart + "comment " + std::string(20000, 'c') + "\nend_header\n",
       "Invalid PLY file."},
      {"header of more than 1 MiB", huge_header + "end_header\n",
       "Invalid PLY file."},
      {"only zero bytes", std::string(100000, '\0'), "Invalid PLY file."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    mesh.comment = "old";
    EXPECT_EQ(ReadError(c.file, &mesh), c.error);
    // Holds even for the header with many well-formed comments, since none is copied until the
    // header has been accepted.
    EXPECT_EQ(mesh.comment, "");
  }

  struct Path {
    const char* path;
    const char* error;
  };
  // The first path opens but never ends, so the header limits must stop the read. The second is a
  // directory and counts as not openable, while the third opens and is empty, so its header is
  // what fails.
  const Path kPaths[] = {{"/dev/zero", "Invalid PLY file."},
                         {"/", "Unable to open PLY file."},
                         {"/dev/null", "Invalid PLY file."}};
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.path);
    Mesh mesh;
    mesh.comment = "old";
    EXPECT_THAT([&] { Import_PLY(p.path, &mesh); },
                ThrowsMessage<std::runtime_error>(StrEq(p.error)));
    EXPECT_EQ(mesh.comment, "");
  }
}

// 3 x 1,431,655,766 corners wrap a 32-bit size_t to 2; the faces (empty
// lists, a byte each) come from a sparse file.
TEST(ImportPly, RefusesMoreCornersThanThePlatformHolds) {
  // With a 64-bit size_t the product does not wrap, so there is nothing to test.
  if (sizeof(size_t) > 4) {
    GTEST_SKIP() << "3 x 1,431,655,766 corners fit a 64-bit size_t";
  }
  // 3 x 1,431,655,766 is 4,294,967,298, which is 2^32 + 2.
  constexpr long kFaces = 1431655766;
  const std::string header =
      "ply\nformat binary_little_endian 1.0\nelement vertex 1\n"
      "property float x\nproperty float y\nproperty float z\n"
      "element face " +
      std::to_string(kFaces) +
      "\nproperty list uchar int vertex_indices\nend_header\n";
  TempPath file;
  // The 12 zero bytes are the three float coordinates of the only vertex.
  file.Write(header + std::string(12, '\0'));
  // Extending the file adds zero bytes without writing them, and each one reads as a face with an
  // empty list. The file is then large enough for the announced faces, so the size check passes
  // and the refusal has to come from sizing the indices.
  ASSERT_EQ(
      truncate(file.path(), static_cast<off_t>(header.size() + 12 + kFaces)),
      0);
  Mesh mesh;
  EXPECT_THAT(
      [&] { Import_PLY(file.path(), &mesh); },
      ThrowsMessage<std::runtime_error>(StrEq("Unable to load PLY file.")));
  // The count is refused before the vector is resized, so no wrapped size of 2 is left behind.
  EXPECT_TRUE(mesh.indices.empty());
}

TEST(ImportPly, FillsEveryEntryOfEveryAttribute) {
  // Apart from the corner indices, the values in the body are all different, so a swapped
  // component or a shifted entry would show.
  const Mesh mesh = ReadPly(
      "ply\nformat ascii 1.0\nelement vertex 3\n"
      "property float x\nproperty float y\nproperty float z\n"
      "property float nx\nproperty float ny\nproperty float nz\n"
      "property float s\nproperty float t\n"
      "property uchar red\nproperty uchar green\nproperty uchar blue\n"
      "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
      "1 2 3 4 5 6 7 8 51 102 153\n"
      "11 12 13 14 15 16 17 18 204 255 0\n"
      "21 22 23 24 25 26 27 28 1 2 3\n"
      "3 0 1 2\n3 2 1 0\n");
  EXPECT_EQ(mesh.indices, (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(Flatten(mesh.vertices),
            (std::vector<float>{1, 2, 3, 11, 12, 13, 21, 22, 23}));
  EXPECT_EQ(Flatten(mesh.normals),
            (std::vector<float>{4, 5, 6, 14, 15, 16, 24, 25, 26}));
  EXPECT_EQ(Flatten(mesh.texCoords),
            (std::vector<float>{7, 8, 17, 18, 27, 28}));
  // The expected values use the same single-precision division as the importer, which allows exact
  // comparison.
  const float kColors[3][3] = {{51, 102, 153}, {204, 255, 0}, {1, 2, 3}};
  ASSERT_EQ(mesh.colors.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mesh.colors[i].x, kColors[i][0] / 255.0f);
    EXPECT_EQ(mesh.colors[i].y, kColors[i][1] / 255.0f);
    EXPECT_EQ(mesh.colors[i].z, kColors[i][2] / 255.0f);
    EXPECT_EQ(mesh.colors[i].w, 0.0f);
  }
}

TEST(ExportPly, WritesHeaderAndVertexLinesInPropertyOrder) {
  Mesh mesh;
  // Surrounding spaces and the tab are trimmed and the empty middle line is dropped, so two
  // comment lines remain.
  mesh.comment = "  first line \n\n\tthird line  ";
  mesh.vertices = {Vector3(0, 0, 0), Vector3(0.1f, 1e6f, -2.5f)};
  mesh.normals = {Vector3(0, 0, 1), Vector3(1, 0, 0)};
  mesh.texCoords = {Vector2(0.25f, 0.75f), Vector2(1, 0)};
  // Components not set below are expected as 0 in the output.
  mesh.colors.resize(2);
  mesh.colors[0].x = 0.5f;
  // Above 1 on purpose: 1.2 x 255 + 0.5 rounds down to 306, which shows that colours are not
  // clamped to 255.
  mesh.colors[0].y = 1.2f;
  mesh.colors[1].z = 1.0f;
  mesh.indices = {0, 1, 1, 1};  // The partial triangle is not written.
  EXPECT_EQ(WritePly(mesh),
            "ply\n"
            "format ascii 1.0\n"
            "comment first line\n"
            "comment third line\n"
            "element vertex 2\n"
            "property float x\nproperty float y\nproperty float z\n"
            "property float s\nproperty float t\n"
            "property float nx\nproperty float ny\nproperty float nz\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\n"
            "element face 1\n"
            "property list uchar int vertex_indices\n"
            "end_header\n"
            "0 0 0 0.25 0.75 0 0 1 128 306 0\n"
            "0.1 1e+06 -2.5 1 0 1 0 0 0 0 255\n"
            "3 0 1 1\n");
}

// The body goes out in blocks: a file of several of them holds every line
// once, in order.
TEST(ExportPly, WritesAFileOfSeveralMegabytesWhole) {
  // Every index below 200,000 has at most six digits, so the float x prints as a plain integer.
  // 200,000 is not a multiple of 3: 66,666 faces use 199,998 indices and the last two are dropped.
  constexpr int kVertices = 200000;
  Mesh mesh;
  std::string want = "ply\nformat ascii 1.0\nelement vertex " +
                     std::to_string(kVertices) +
                     "\nproperty float x\nproperty float y\n"
                     "property float z\nelement face " +
                     std::to_string(kVertices / 3) +
                     "\nproperty list uchar int vertex_indices\nend_header\n";
  for (int i = 0; i < kVertices; ++i) {
    mesh.vertices.emplace_back(static_cast<float>(i), 0.5f, 0);
    mesh.indices.push_back(i);
    want += std::to_string(i) + " 0.5 0\n";
  }
  for (int k = 0; k + 2 < kVertices; k += 3) {
    want += "3 " + std::to_string(k) + " " + std::to_string(k + 1) + " " +
            std::to_string(k + 2) + "\n";
  }
  // Guards the purpose of the test: with less text, the writer might not fill several blocks. The
  // vertex lines alone take 2,488,890 bytes, so two blocks leave during the vertex loop and a
  // third holds both vertex and face lines.
  ASSERT_GT(want.size(), 2u << 20);
  // Compared as a bool so that a failure does not print megabytes of text.
  EXPECT_TRUE(WritePly(mesh) == want);
}

TEST(ExportPly, WritesOnlyAttributesThatArePresentAndKept) {
  Mesh mesh;
  mesh.vertices = {Vector3(1, 2, 3)};
  mesh.normals = {Vector3(0, 0, 1)};
  mesh.texCoords = {Vector2(0.5f, 0.5f)};
  mesh.colors.resize(1);
  // The three flags of the options are given in the order normals, texture coordinates, colours,
  // as the case names show.
  struct Case {
    const char* name;
    Options options;
    size_t normals;  // Entries in the mesh.
    const char* line;
  };
  const Case kCases[] = {
      {"all", {}, 1, "1 2 3 0.5 0.5 0 0 1 0 0 0\n"},
      {"drop normals", {true, false, false}, 1, "1 2 3 0.5 0.5 0 0 0\n"},
      {"drop texture coordinates",
       {false, true, false},
       1,
       "1 2 3 0 0 1 0 0 0\n"},
      {"drop colours", {false, false, true}, 1, "1 2 3 0.5 0.5 0 0 1\n"},
      {"normals of the wrong length", {}, 2, "1 2 3 0.5 0.5 0 0 0\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mesh copy = mesh;
    // A size of 2 gives the single vertex two normals. The writer must then leave normals out
    // altogether, with no option asking for it.
    copy.normals.resize(c.normals);
    const std::string text = WritePly(copy, c.options);
    // "end_header\n" has 11 characters, so the body starts right after it.
    const std::string body = text.substr(text.find("end_header\n") + 11);
    EXPECT_EQ(body, std::string(c.line));
    // Header and body must agree: the normal's property is declared exactly when the vertex line
    // contains the normal 0 0 1.
    EXPECT_EQ(text.find("property float nx") != std::string::npos,
              std::string(c.line).find("0 0 1") != std::string::npos);
  }
}

TEST(ExportPly, FloatsAreWrittenAsTheStandardStreamWritesThem) {
  // Each value is used as x, while y and z stay 0, so the whole vertex line can be predicted.
  for (float value : kFormattedFloats) {
    SCOPED_TRACE(value);
    Mesh mesh;
    mesh.vertices = {Vector3(value, 0, 0)};
    const std::string text = WritePly(mesh);
    EXPECT_EQ(text.substr(text.find("end_header\n") + 11),
              WantFloatText(value) + " 0 0\n");
  }
}

TEST(PlyIo, RoundTripKeepsTheMesh) {
  // The two comments of the file are joined on this first read and written as one line, so the
  // second read returns the same text.
  Mesh mesh = ReadPly(kFullFile);
  Mesh read = ReadPly(WritePly(mesh));
  EXPECT_EQ(read.comment, mesh.comment);
  EXPECT_EQ(read.indices, mesh.indices);
  EXPECT_EQ(Flatten(read.vertices), Flatten(mesh.vertices));
  EXPECT_EQ(Flatten(read.normals), Flatten(mesh.normals));
  ASSERT_EQ(read.colors.size(), mesh.colors.size());
  for (size_t i = 0; i < mesh.colors.size(); ++i) {
    // Exact equality holds because the writer rounds to the nearest integer: 51 is read as 0.2, is
    // written as 51 again and so gives the same float.
    EXPECT_EQ(read.colors[i].x, mesh.colors[i].x);
    EXPECT_EQ(read.colors[i].y, mesh.colors[i].y);
    EXPECT_EQ(read.colors[i].z, mesh.colors[i].z);
  }
}

TEST(PlyIo, SetsTheNumericLocaleToC) {
  // Starts from a locale with another name, so that the change to "C" can be seen. setlocale
  // returns null when the system lacks that locale.
  if (std::setlocale(LC_NUMERIC, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  Mesh mesh = ReadPly(kFullFile);
  // A null locale argument only asks for the current name and changes nothing.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  // The import has already set "C", so without this step the second check would pass even if the
  // export left the locale alone.
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  WritePly(mesh);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(PlyIo, UnwritablePathOrFullDeviceThrows) {
  Mesh mesh;
  Options options;
  EXPECT_THAT(
      [&] { Export_PLY("/nonexistent/dir/out.ply", &mesh, options); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not open output file.")));
  // The device opens normally but refuses all data. Even an empty mesh produces a header, and text
  // this short may sit in the stream's buffer until the close, so this also tests the check made
  // after closing.
  EXPECT_THAT(
      [&] { Export_PLY("/dev/full", &mesh, options); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not write output file.")));
}

}  // namespace
