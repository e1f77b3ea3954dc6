// Cross-checks the mesh readers and writers against an independent,
// widely used reader and writer of the same formats.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/collada_io.h"
#include "mesh/ply_io.h"
#include "mesh/stl_io.h"
#include "mesh/testing/independent_scene.h"

namespace {

using mesh_testing::SceneOf;

using Triangle = std::array<float, 9>;

// A small mesh with shared vertices and values that six significant digits
// hold exactly.
Mesh Fixture() {
  Mesh mesh;
  mesh.comment = "interop";
  mesh.vertices = {Vector3(0, 0, 0),     Vector3(1.5f, 0, 0),
                   Vector3(0, 2.25f, 0), Vector3(1.5f, 2.25f, -3),
                   Vector3(-4, 0.5f, 8), Vector3(0.125f, -1, 2)};
  mesh.normals.assign(mesh.vertices.size(), Vector3(0, 0, 1));
  mesh.indices = {0, 1, 2, 1, 3, 2, 3, 4, 5, 5, 0, 2};
  return mesh;
}

// The mesh's triangles as corner positions, sorted for comparison.
std::vector<Triangle> Triangles(const Mesh& mesh) {
  std::vector<Triangle> triangles;
  // One or two trailing indices that form no whole triangle are left out.
  for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    Triangle t;
    for (int c = 0; c < 3; ++c) {
      const Vector3& v = mesh.vertices[mesh.indices[k + c]];
      t[3 * c] = v.x;
      t[3 * c + 1] = v.y;
      t[3 * c + 2] = v.z;
    }
    triangles.push_back(t);
  }
  // Sorting takes the order of the triangles out of the comparison, but the corner order within a
  // triangle still counts: corners a, b, c and b, c, a give different arrays.
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

// Gathers the faces of all meshes in the scene into one list. Face indices count from the start of
// their own mesh's vertices, so each mesh is resolved separately. Positions are taken as stored,
// with no node transform applied.
std::vector<Triangle> Triangles(const aiScene& scene) {
  std::vector<Triangle> triangles;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      EXPECT_EQ(face.mNumIndices, 3u);
      Triangle t;
      for (unsigned c = 0; c < 3 && c < face.mNumIndices; ++c) {
        const aiVector3D& v = mesh.mVertices[face.mIndices[c]];
        t[3 * c] = v.x;
        t[3 * c + 1] = v.y;
        t[3 * c + 2] = v.z;
      }
      triangles.push_back(t);
    }
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

// Rewrites the document at `path`: its `polylist` elements, whose polygons
// are all triangles, become `triangles` elements.
void PolylistToTriangles(const std::string& path) {
  std::string text;
  {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }
  // A triangles element has no vcount. The pattern takes only the digit 3 and spaces, so a list
  // that holds another digit stays in the text.
  text = std::regex_replace(text, std::regex("<vcount>[3 ]*</vcount>"), "");
  // The optional slash is captured and put back, so the opening and the closing tags are both
  // renamed.
  text = std::regex_replace(text, std::regex("<(/?)polylist"), "<$1triangles");
  std::ofstream(path) << text;
}

struct Format {
  const char* name;
  const char* extension;
  const char* exporter_id;  // Of the independent writer.
  void (*write)(const char* path, Mesh* mesh, Options& options);
  void (*read)(const char* path, Mesh* mesh);
};

// Both PLY rows use the same pair of functions and differ in the exporter id: the reader meets
// text and binary input, while the writer is given the same work twice.
const Format kFormats[] = {
    {"STL", ".stl", "stlb", Export_STL, Import_STL},
    {"PLY text", ".ply", "ply", Export_PLY, Import_PLY},
    {"PLY binary", ".ply", "plyb", Export_PLY, Import_PLY},
    {"COLLADA", ".dae", "collada", Export_DAE, Import_DAE},
};

// The exporter id keeps the two PLY rows apart, since they share an extension, and the second
// argument keeps the two tests apart.
std::string TempPath(const Format& format, const char* who) {
  return testing::TempDir() + "/interop_" + who + "_" + format.exporter_id +
         format.extension;
}

TEST(Interop, IndependentReaderReadsWhatTheWritersWrite) {
  const Mesh mesh = Fixture();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string path = TempPath(format, "ours");
    Mesh copy = mesh;
    Options options;
    format.write(path.c_str(), &copy, options);
    Assimp::Importer importer;
    // Flags of 0 ask for no post-processing, so faces arrive as the file lists them. The importer
    // owns the scene, which must not be used once the importer is destroyed.
    const aiScene* scene = importer.ReadFile(path, 0);
    // The scene is in memory by now; removing the file before the assertion leaves none behind
    // when that fails.
    std::remove(path.c_str());
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_EQ(Triangles(*scene), Triangles(mesh));
  }
}

TEST(Interop, ReadersReadWhatTheIndependentWriterWrites) {
  const Mesh mesh = Fixture();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string path = TempPath(format, "theirs");
    const std::unique_ptr<aiScene> scene = SceneOf(mesh);
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene.get(), format.exporter_id, path),
              AI_SUCCESS)
        << exporter.GetErrorString();
    Mesh read;
    format.read(path.c_str(), &read);
    if (std::string(format.exporter_id) == "collada") {
      // That writer lists faces in a `polylist`, which the reader skips;
      // with every count 3 it holds what a `triangles` element holds.
      EXPECT_TRUE(read.indices.empty());
      PolylistToTriangles(path);
      format.read(path.c_str(), &read);
    }
    std::remove(path.c_str());
    // Only corner positions are compared, so the other writer may split or renumber shared
    // vertices without failing the test.
    EXPECT_EQ(Triangles(read), Triangles(mesh));
  }
}

}  // namespace
