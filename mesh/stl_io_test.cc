/*
 * Tests the STL reader and writer mostly against bytes assembled here, so that an error shared by
 * both sides cannot cancel out. StlFile builds the input files, while ReadStl and WriteStl run the
 * stream overloads in memory. Two stream buffers imitate inputs that are awkward to create: one
 * that cannot seek and one that reports far more bytes than it holds. The StlIo tests cover real
 * paths, devices and the locale, and the last test holds SortCorners to the order of
 * std::stable_sort.
 */
#include "mesh/stl_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "mesh/internal/sort_vertex.h"
#include "mesh/testing/mesh_values.h"

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Corners in file order; the normal is left out because StlFile writes a fixed one.
struct Facet {
  Vector3 a, b, c;
};

void PutInt32(uint32_t value, std::string* out) {
  // Emits the lowest byte first by shifting, so the expected bytes are the same on any host.
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>(value >> (8 * i)));
}

void PutFloat(float value, std::string* out) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  PutInt32(bits, out);
}

void PutVector(const Vector3& v, std::string* out) {
  PutFloat(v.x, out);
  PutFloat(v.y, out);
  PutFloat(v.z, out);
}

// Builds a binary STL file; `count` overrides the facet count field.
std::string StlFile(const std::string& header, const std::vector<Facet>& facets,
                    int64_t count = -1) {
  // The zero fill pads a short header, which also ends the comment for the reader.
  std::string file(80, '\0');
  std::copy(header.begin(),
            header.begin() + std::min<size_t>(80, header.size()), file.begin());
  // The parameter is 64-bit so that every 32-bit count, 0xffffffff included, can be forced while
  // -1 still means the real number of facets.
  PutInt32(count >= 0 ? static_cast<uint32_t>(count)
                      : static_cast<uint32_t>(facets.size()),
           &file);
  for (const Facet& f : facets) {
    // A reader that started at the wrong offset would turn these nines into unexpected vertices.
    PutVector(Vector3(9, 9, 9), &file);  // Ignored by the reader.
    PutVector(f.a, &file);
    PutVector(f.b, &file);
    PutVector(f.c, &file);
    // The attribute field, which brings the facet to 50 bytes.
    file.append(2, '\0');
  }
  return file;
}

Mesh ReadStl(const std::string& file) {
  std::istringstream in(file);
  Mesh mesh;
  Import_STL(in, &mesh);
  return mesh;
}

// Takes a copy because Export_STL wants a non-const pointer; callers can then pass any mesh.
std::string WriteStl(Mesh mesh) {
  std::ostringstream out;
  Options options;
  Export_STL(out, &mesh, options);
  return out.str();
}

float NextFloatUp(float value) {
  // The second argument only sets the direction. It lies above any finite value greater than -1:
  // for 1.0 it is 3.0, and the result is the next float after 1.0.
  return std::nextafter(value, 2.0f * value + 1);
}

TEST(ImportStl, MergesCornersIntoSortedVertices) {
  // The expected vertices are flat x, y, z triples in sorted order, and the indices are in file
  // order.
  struct Case {
    const char* name;
    std::vector<Facet> facets;
    std::vector<float> vertices;
    std::vector<int32_t> indices;
  };
  // In the shared edge case six corners give four vertices: (0,0,0), (0,1,0), (1,0,0), (1,1,0) are
  // numbered 0 to 3, so the second facet reads 2, 3, 1.
  const Case kCases[] = {
      {"one facet",
       {{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}},
       {0, 0, 0, 0, 1, 0, 1, 0, 0},
       {2, 0, 1}},
      {"shared edge",
       {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
       {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0},
       {0, 2, 1, 2, 3, 1}},
      {"negative zero merges with zero",
       {{{0, 0, 0}, {-0.0f, 1, 0}, {-0.0f, -0.0f, -0.0f}}},
       {0, 0, 0, 0, 1, 0},
       {0, 1, 0}},
      {"last bit differs",
       {{{1, 0, 0}, {NextFloatUp(1.0f), 0, 0}, {1, 0, 0}}},
       {1, 0, 0, NextFloatUp(1.0f), 0, 0},
       {0, 1, 0}},
      {"sorted by x then y then z",
       {{{2, 0, 0}, {1, 5, 0}, {1, 2, 7}}, {{1, 2, -7}, {-3, 9, 9}, {2, 0, 0}}},
       {-3, 9, 9, 1, 2, -7, 1, 2, 7, 1, 5, 0, 2, 0, 0},
       {4, 3, 2, 1, 0, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = ReadStl(StlFile("", c.facets));
    // Floats are compared by value, so either sign of zero passes in the negative zero case.
    EXPECT_EQ(Flatten(mesh.vertices), c.vertices);
    EXPECT_EQ(mesh.indices, c.indices);
    // The reader skips the facet normals, so the arrays other than vertices and indices stay
    // empty.
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.colors.empty());
    EXPECT_TRUE(mesh.texCoords.empty());
  }
}

TEST(ImportStl, CommentIsHeaderUpToFirstZeroByte) {
  std::string header = "0123456789";
  // Added on its own, because a string built from a literal would stop at an embedded zero byte.
  header.push_back('\0');
  header += "hidden";
  EXPECT_EQ(ReadStl(StlFile(header, {})).comment, "0123456789");

  // With no zero byte in the field, its full width is the comment.
  const std::string full(80, 'h');
  EXPECT_EQ(ReadStl(StlFile(full, {})).comment, full);
}

TEST(ImportStl, EmptyFileHoldsOnlyTheComment) {
  const std::string file = StlFile("empty solid", {});
  // The header and the count alone, which is the shortest length the reader accepts.
  ASSERT_EQ(file.size(), 84u);
  const Mesh mesh = ReadStl(file);
  EXPECT_EQ(mesh.comment, "empty solid");
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.indices.empty());
}

TEST(ImportStl, RejectsFilesOfTheWrongLength) {
  // One facet makes a file of 134 bytes, the base for the cases that are a byte short or a byte
  // long.
  const std::vector<Facet> one = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  struct Case {
    const char* name;
    std::string file;
    const char* comment;  // What the mesh keeps.
  };
  // The 83-byte case fails before the header is read, so no comment is kept; the others fail at
  // the length comparison, after the comment is stored. The text file has 108 bytes, and its count
  // field is made of spaces.
  const Case kCases[] = {
      {"shorter than a header", std::string(83, 'x'), ""},
      {"text file", std::string("solid c") + '\0' + std::string(100, ' '),
       "solid c"},
      {"one byte short", StlFile("c", one).substr(0, 133), "c"},
      {"one byte padded", StlFile("c", one) + "x", "c"},
      {"count too large", StlFile("c", one, 2), "c"},
      // 84 + 50 x 0x80000001 is 134 modulo 2^32: a 32-bit check passes it.
      {"count that wraps in 32 bits", StlFile("c", one, 0x80000001LL), "c"},
      {"largest count", StlFile("c", one, 0xffffffffLL), "c"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.file);
    Mesh mesh;
    // Gives the mesh old content, so that the check below shows it was cleared despite the
    // failure.
    mesh.vertices.resize(2);
    EXPECT_THAT([&] { Import_STL(in, &mesh); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Invalid format - not a valid STL file.")));
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_EQ(mesh.comment, c.comment);
  }
}

// A stream buffer that cannot seek.
class UnseekableBuffer : public std::streambuf {
 public:
  // Seeking is not overridden, and the base class versions report failure, which makes seekg set
  // failbit. The read area points into data_, so the string must stay unchanged while the buffer
  // is in use.
  explicit UnseekableBuffer(std::string data) : data_(std::move(data)) {
    setg(data_.data(), data_.data(), data_.data() + data_.size());
  }

 private:
  std::string data_;
};

TEST(ImportStl, RejectsStreamWithoutLength) {
  UnseekableBuffer buffer(StlFile("c", {}));
  std::istream in(&buffer);
  Mesh mesh;
  // Must be gone afterwards: the mesh is cleared before the length is asked for.
  mesh.comment = "old";
  EXPECT_THAT([&] { Import_STL(in, &mesh); },
              ThrowsMessage<std::runtime_error>(
                  StrEq("Invalid format - not a valid STL file.")));
  EXPECT_EQ(mesh.comment, "");
}

// A stream that holds only the header of a file of `facets` facets but
// reports the length of the whole file.
class HugeFileBuffer : public std::streambuf {
 public:
  // The count field names all the facets but none are appended, so header_ is 84 bytes. The cast
  // keeps the length in 64 bits: 50 x 715827883 is 35791394150, past the 32-bit range.
  explicit HugeFileBuffer(uint32_t facets)
      : header_(StlFile("huge", {}, facets)),
        length_(84 + 50 * static_cast<std::streamoff>(facets)) {
    setg(header_.data(), header_.data(), header_.data() + header_.size());
  }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode /*which*/) override {
    // Only offset 0 is supported, which is enough to find the length: seek to the end, ask for the
    // position, seek to the start. The position query arrives as offset 0 from the current place
    // and falls through to the return.
    if (offset != 0) return -1;
    if (dir == std::ios_base::end) position_ = length_;
    if (dir == std::ios_base::beg) {
      position_ = 0;
      // Rewinds the read area as well, so that the header can be read after the length was taken.
      setg(header_.data(), header_.data(), header_.data() + header_.size());
    }
    return position_;
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    // Position 0 rewinds; any other position is refused by seekoff.
    return seekoff(position, std::ios_base::beg, which);
  }

 private:
  std::string header_;
  std::streamoff length_;
  std::streamoff position_ = 0;  // Where the last seek went.
};

TEST(ImportStl, RejectsMoreCornersThanIndicesCanNumber) {
  // 3 x 715827883 corners pass 2^31 - 1; one facet fewer fits.
  HugeFileBuffer buffer(715827883);
  std::istream in(&buffer);
  Mesh mesh;
  // The reported length matches the count, so the length check passes and the corner limit is what
  // throws, before memory for the corners is requested.
  EXPECT_THAT([&] { Import_STL(in, &mesh); },
              ThrowsMessage<std::runtime_error>(StrEq("STL file too large.")));
  // The comment was taken from the header before the limit was tested.
  EXPECT_EQ(mesh.comment, "huge");
  EXPECT_TRUE(mesh.vertices.empty());
}

TEST(ImportStl, MergesInfinitiesButNeverNaN) {
  const float inf = INFINITY;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Mesh mesh =
      ReadStl(StlFile("", {{{inf, 0, 0}, {-inf, 0, 0}, {inf, 0, 0}},
                           {{0, nan, 0}, {0, nan, 0}, {-inf, 0, 0}},
                           {{nan, nan, nan}, {0, 0, -nan}, {nan, nan, nan}}}));
  // -inf, (0, nan, 0) twice, (0, 0, -nan), inf and (nan, nan, nan) twice:
  // each NaN corner is a vertex of its own.
  ASSERT_EQ(mesh.vertices.size(), 7u);
  ASSERT_EQ(mesh.indices.size(), 9u);
  // Equal infinities merge like ordinary values.
  EXPECT_EQ(mesh.indices[0], mesh.indices[2]);
  EXPECT_EQ(mesh.indices[1], mesh.indices[5]);
  const Vector3& plus_inf = mesh.vertices[mesh.indices[0]];
  const Vector3& minus_inf = mesh.vertices[mesh.indices[1]];
  EXPECT_EQ(plus_inf.x, inf);
  EXPECT_EQ(minus_inf.x, -inf);
  EXPECT_EQ(mesh.indices[1], 0);  // -inf sorts first.
  // Slots 3, 4, 6, 7 and 8 hold the corners with a NaN; slot 5 is the second -inf.
  std::vector<int32_t> nan_corners = {mesh.indices[3], mesh.indices[4],
                                      mesh.indices[6], mesh.indices[7],
                                      mesh.indices[8]};
  std::sort(nan_corners.begin(), nan_corners.end());
  // After sorting, a shared vertex would show as two equal neighbours. The order of the NaN
  // vertices among themselves is not tested.
  EXPECT_EQ(std::adjacent_find(nan_corners.begin(), nan_corners.end()),
            nan_corners.end());
  for (int32_t index : nan_corners) {
    const Vector3& v = mesh.vertices[index];
    EXPECT_TRUE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
  }
}

TEST(ExportStl, WritesHeaderCountAndFacets) {
  Mesh mesh;
  mesh.comment = "tri";
  mesh.vertices = {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 3, 0)};
  mesh.indices = {0, 1, 2, 1};  // The trailing partial triangle is dropped.
  std::string want(80, '\0');
  want.replace(0, 3, "tri");
  PutInt32(1, &want);
  // The edges (2,0,0) and (0,3,0) have the cross product (0,0,6), so a normal that was not scaled
  // to unit length would show.
  PutVector(Vector3(0, 0, 1), &want);
  PutVector(mesh.vertices[0], &want);
  PutVector(mesh.vertices[1], &want);
  PutVector(mesh.vertices[2], &want);
  want.append(2, '\0');
  // Comparing bytes is stricter than comparing floats: a -0.0 in place of 0.0 would fail.
  EXPECT_EQ(WriteStl(mesh), want);
}

TEST(ExportStl, DegenerateTriangleGetsZeroNormal) {
  Mesh mesh;
  mesh.vertices = {Vector3(1, 1, 1)};
  mesh.indices = {0, 0, 0};
  const std::string file = WriteStl(mesh);
  ASSERT_EQ(file.size(), 134u);
  // The edges are zero, and so is their cross product; dividing it by its own length would give
  // NaN. Bytes 84 to 95 are the normal.
  EXPECT_EQ(file.substr(84, 12), std::string(12, '\0'));
}

TEST(ExportStl, HeaderTakesAtMostEightyCommentBytes) {
  const std::string long_comment(100, 'c');
  Mesh mesh;
  mesh.comment = long_comment;
  EXPECT_EQ(WriteStl(mesh).substr(0, 80), long_comment.substr(0, 80));
  mesh.comment.clear();
  // An empty mesh gives an empty comment and a count of 0, hence only zero bytes.
  EXPECT_EQ(WriteStl(mesh), std::string(84, '\0'));
}

TEST(ExportStl, RejectsIndicesOutsideTheVertices) {
  // One below the range, the first index past three vertices, and one far beyond.
  for (int32_t bad : {-1, 3, 1 << 30}) {
    SCOPED_TRACE(bad);
    Mesh mesh;
    mesh.vertices.resize(3);
    // The bad index sits in the second triangle, after a valid one.
    mesh.indices = {0, 1, 2, 2, bad, 0};
    std::ostringstream out;
    Options options;
    EXPECT_THAT([&] { Export_STL(out, &mesh, options); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Invalid mesh - vertex index out of range.")));
    // Not even the header may be out, which shows that all indices are checked before writing
    // starts.
    EXPECT_EQ(out.str(), "");
  }
}

TEST(StlIo, RoundTripKeepsTrianglesThroughFiles) {
  Mesh mesh;
  mesh.comment = "round trip";
  mesh.vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
                   Vector3(1, 1, 0.5f), Vector3(0, 1, 0)};  // A duplicate.
  // Vertex 4 repeats the position of vertex 2, so the five vertices come back as four.
  mesh.indices = {0, 1, 2, 1, 3, 4};
  const std::string path =
      testing::TempDir() + "/stl_io_round_trip_" +
      testing::UnitTest::GetInstance()->current_test_info()->name() + ".stl";
  Options options;
  Export_STL(path.c_str(), &mesh, options);

  Mesh read;
  Import_STL(path.c_str(), &read);
  // Removed before the checks, because a failing ASSERT returns from the test early.
  std::remove(path.c_str());
  EXPECT_EQ(read.comment, "round trip");
  EXPECT_EQ(read.vertices.size(), 4u);
  ASSERT_EQ(read.indices.size(), mesh.indices.size());
  // Import renumbers the vertices, so the corners are compared by position and not by index.
  for (size_t i = 0; i < mesh.indices.size(); ++i) {
    const Vector3& want = mesh.vertices[mesh.indices[i]];
    const Vector3& got = read.vertices[read.indices[i]];
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
  }
}

TEST(StlIo, PathsThatCannotBeOpenedThrow) {
  Mesh mesh;
  mesh.comment = "kept";
  Options options;
  for (const char* path : {"/nonexistent/dir/in.stl", "/"}) {
    SCOPED_TRACE(path);
    EXPECT_THAT(
        [&] { Import_STL(path, &mesh); },
        ThrowsMessage<std::runtime_error>(StrEq("Could not open input file.")));
    // Opening fails before the stream overload runs, and that is where the mesh is cleared.
    EXPECT_EQ(mesh.comment, "kept");
  }
  // These devices open but offer no usable length, so the reader must refuse them instead of
  // reading on.
  for (const char* path : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(path);
    EXPECT_THAT([&] { Import_STL(path, &mesh); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Invalid format - not a valid STL file.")));
  }
  EXPECT_THAT(
      [&] { Export_STL("/nonexistent/dir/out.stl", &mesh, options); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not open output file.")));
}

TEST(StlIo, ExportToAFullDeviceThrows) {
  Mesh mesh = ReadStl(StlFile("c", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}));
  Options options;
  // Every write to this device fails for lack of space. A file this small may sit in the stream's
  // buffer until close, so the error can first appear there.
  EXPECT_THAT(
      [&] { Export_STL("/dev/full", &mesh, options); },
      ThrowsMessage<std::runtime_error>(StrEq("Could not write output file.")));
}

TEST(StlIo, LeavesTheNumericLocaleAlone) {
  // A null result means the locale is not installed, and then nothing has been changed.
  if (std::setlocale(LC_NUMERIC, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  Mesh mesh = ReadStl(StlFile("c", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}));
  // A null locale argument only queries the current setting.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  WriteStl(mesh);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  // The locale belongs to the whole process, so it is put back for later tests.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(SortCorners, GivesTheOrderOfTheComparison) {
  // Both zeros, both infinities and subnormals are covered. NaN is left out because it breaks the
  // ordering that std::stable_sort requires.
  const float kValues[] = {0.0f,  -0.0f,     1.0f,     -1.0f,  0.5f,    -2.5f,
                           1e30f, -INFINITY, INFINITY, 1e-40f, -1e-40f, 3.0f};
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, std::size(kValues) - 1);
  // Twelve values give at most 1728 coordinate triples, so 30000 corners must contain many equal
  // positions, and those have to keep their input order.
  for (size_t size : {0, 1, 2, 1000, 30000}) {
    SCOPED_TRACE(size);
    std::vector<SortVertex> corners(size);
    for (size_t i = 0; i < size; ++i) {
      corners[i] = {kValues[pick(random)], kValues[pick(random)],
                    kValues[pick(random)], static_cast<int>(i)};
    }
    std::vector<SortVertex> want = corners;
    std::stable_sort(want.begin(), want.end());
    std::vector<SortVertex> scratch;
    SortCorners(&corners, &scratch);
    ASSERT_EQ(corners.size(), want.size());
    for (size_t i = 0; i < size; ++i) {
      // Slots are unique, so a matching slot identifies the very same corner, even among equal
      // positions.
      EXPECT_EQ(corners[i].slot, want[i].slot) << i;
    }
  }
}

}  // namespace
