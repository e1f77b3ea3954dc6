// Speed of the mesh readers and writers beside an independent implementation
// of the same formats, on a grid mesh of 1,000,000 triangles (200,000 for
// COLLADA). Files are written to the system's temporary folder.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "mesh/collada_io.h"
#include "mesh/internal/xml_depth.h"
#include "mesh/ply_io.h"
#include "mesh/stl_io.h"
#include "mesh/testing/independent_scene.h"

namespace {

using mesh_testing::SceneOf;

// A grid of `columns` x `rows` cells, two triangles each, with gentle
// heights so that no two vertices share a position.
Mesh Grid(int columns, int rows) {
  Mesh mesh;
  // Both bounds are inclusive: a row of 1000 cells needs 1001 vertices, so Grid(1000, 500) has
  // 1001 * 501 = 501,501. Each has its own x and y pair, so joining equal positions gives back
  // this same count.
  for (int y = 0; y <= rows; ++y) {
    for (int x = 0; x <= columns; ++x) {
      mesh.vertices.emplace_back(static_cast<float>(x) * 0.25f,
                                 static_cast<float>(y) * 0.5f,
                                 static_cast<float>((x * 7 + y * 3) % 11));
      mesh.normals.emplace_back(0.0f, 0.0f, 1.0f);
    }
  }
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      // Vertices lie row after row, columns + 1 to a row, so c has the same x as a, one row on.
      // With 1000 columns the first cell has a = 0, b = 1, c = 1001 and d = 1002.
      const int a = y * (columns + 1) + x;
      const int b = a + 1;
      const int c = a + columns + 1;
      const int d = c + 1;
      // Splits the cell along b-c. Both triangles run counter-clockwise seen from +z, the side the
      // normals point to; swapping two indices of one would turn it over.
      mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
    }
  }
  return mesh;
}

// Built on first use and kept for the whole run. Code that needs a non-const mesh takes a copy, so
// the shared one stays as built.
const Mesh& BigMesh() {
  static const Mesh mesh = Grid(1000, 500);  // 1,000,000 triangles.
  return mesh;
}

// Source of the COLLADA file for the import cases; the COLLADA export cases work on BigMesh like
// the other formats.
const Mesh& DaeMesh() {
  static const Mesh mesh = Grid(500, 200);  // 200,000 triangles.
  return mesh;
}

// Creating a folder that already exists does nothing, so each caller can simply ask for its path
// and open the file.
std::string PathFor(const char* name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "mesh_bench";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

const aiScene& BigScene() {
  static const std::unique_ptr<aiScene> scene = SceneOf(BigMesh());
  return *scene;
}

// The lambda runs once, on the first call, so the file is written a single time and both import
// cases read the same bytes. The exporter takes a non-const pointer, hence the copy of the mesh.
const std::string& StlFile() {
  static const std::string path = [] {
    std::string p = PathFor("grid.stl");
    Mesh mesh = BigMesh();
    Options options;
    Export_STL(p.c_str(), &mesh, options);
    return p;
  }();
  return path;
}

const std::string& AsciiPlyFile() {
  static const std::string path = [] {
    std::string p = PathFor("grid_ascii.ply");
    Mesh mesh = BigMesh();
    Options options;
    // Asks for a file without normals, to match the binary one, whose header declares only x, y
    // and z.
    options.dropNormals = true;
    Export_PLY(p.c_str(), &mesh, options);
    return p;
  }();
  return path;
}

// Written by hand instead of with Export_PLY. The raw copies match the header only where the host
// is little-endian and an index takes four bytes.
const std::string& BinaryPlyFile() {
  static const std::string path = [] {
    std::string p = PathFor("grid_binary.ply");
    const Mesh& mesh = BigMesh();
    std::ofstream out(p, std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex "
        << mesh.vertices.size()
        << "\nproperty float x\nproperty float y\nproperty float z\n"
           "element face "
        << mesh.indices.size() / 3
        << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Vector3& v : mesh.vertices) {
      const float xyz[3] = {v.x, v.y, v.z};
      out.write(reinterpret_cast<const char*>(xyz), sizeof(xyz));
    }
    // A face is one count byte and three 4-byte indices, 13 bytes, against 12 for a vertex. For
    // this mesh the body comes to 501,501 * 12 + 1,000,000 * 13 = 19,018,012 bytes.
    for (size_t k = 0; k < mesh.indices.size(); k += 3) {
      out.put(3);
      out.write(reinterpret_cast<const char*>(&mesh.indices[k]),
                3 * sizeof(int32_t));
    }
    // Leaving the lambda closes the stream, so the file is complete before a caller receives the
    // path.
    return p;
  }();
  return path;
}

const std::string& DaeFile() {
  static const std::string path = [] {
    std::string p = PathFor("grid.dae");
    Mesh mesh = DaeMesh();
    Options options;
    Export_DAE(p.c_str(), &mesh, options);
    return p;
  }();
  return path;
}

void ReportMesh(benchmark::State& state, size_t vertices, size_t triangles) {
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["triangles"] = static_cast<double>(triangles);
}

// The path arrives ready made, so writing the test file is not timed. One mesh object serves all
// iterations, and the counters describe it as the last read left it.
void ImportOurs(benchmark::State& state, const std::string& path,
                void (*read)(const char*, Mesh*)) {
  Mesh mesh;
  for (auto _ : state) {
    read(path.c_str(), &mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  ReportMesh(state, mesh.vertices.size(), mesh.indices.size() / 3);
}

void ImportTheirs(benchmark::State& state, const std::string& path,
                  unsigned flags) {
  size_t vertices = 0;
  size_t triangles = 0;
  for (auto _ : state) {
    // The importer owns the scene and frees it at the end of the iteration, inside the timed loop,
    // so the sums must be taken before then. They restart from zero and so cover one import, not
    // the total.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    if (scene == nullptr) {
      state.SkipWithError(importer.GetErrorString());
      return;
    }
    vertices = 0;
    triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
      vertices += scene->mMeshes[m]->mNumVertices;
      triangles += scene->mMeshes[m]->mNumFaces;
    }
  }
  ReportMesh(state, vertices, triangles);
}

void BM_ImportStl(benchmark::State& state) {
  ImportOurs(state, StlFile(), Import_STL);
}
// STL stores three separate corners for each triangle, 3,000,000 here. Joining them brings back
// the 501,501 shared vertices; with the normals dropped, corners of differently tilted facets can
// merge too.
void BM_ImportStl_Independent(benchmark::State& state) {
  ImportTheirs(state, StlFile(),
               aiProcess_DropNormals | aiProcess_JoinIdenticalVertices);
}
void BM_ImportPlyBinary(benchmark::State& state) {
  ImportOurs(state, BinaryPlyFile(), Import_PLY);
}
void BM_ImportPlyBinary_Independent(benchmark::State& state) {
  ImportTheirs(state, BinaryPlyFile(), 0);
}
void BM_ImportPlyAscii(benchmark::State& state) {
  ImportOurs(state, AsciiPlyFile(), Import_PLY);
}
void BM_ImportPlyAscii_Independent(benchmark::State& state) {
  ImportTheirs(state, AsciiPlyFile(), 0);
}
void BM_ImportDae(benchmark::State& state) {
  ImportOurs(state, DaeFile(), Import_DAE);
}
void BM_ImportDae_XmlLoadFileOnly(benchmark::State& state) {
  for (auto _ : state) {
    TiXmlDocument doc(DaeFile().c_str());
    if (!doc.LoadFile()) state.SkipWithError("LoadFile failed");
  }
}
// The nesting scan that the importers run before the XML library parses;
// it should cost a few percent of BM_ImportDae at most.
void BM_ImportDae_NestingScanOnly(benchmark::State& state) {
  std::ifstream in(DaeFile(), std::ios::binary);
  // Reads the whole file before the loop, so the timing covers the encoding check and the scan but
  // no disk access.
  const std::string text((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScanXmlNesting(text, DetectXmlEncoding(text),
                                            kDaeMaxNesting, UINT64_MAX)
                                 .work);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
void BM_ImportDae_Independent(benchmark::State& state) {
  ImportTheirs(state, DaeFile(), 0);
}

void ExportOurs(benchmark::State& state, const char* name,
                void (*write)(const char*, Mesh*, Options&)) {
  // A private copy, since its normals are cleared here and the writer takes it non-const, while
  // the STL file and BigScene are built from the shared mesh.
  Mesh mesh = BigMesh();
  mesh.normals.clear();
  Options options;
  const std::string path = PathFor(name);
  for (auto _ : state) write(path.c_str(), &mesh, options);
  // Each iteration writes to the same path, so this is the size of the last export, not a sum.
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(path));
}

void ExportTheirs(benchmark::State& state, const char* name,
                  const char* format) {
  const aiScene& scene = BigScene();
  const std::string path = PathFor(name);
  for (auto _ : state) {
    Assimp::Exporter exporter;
    // Leaving at once on failure also skips the file_size call below, which throws when the file
    // does not exist.
    if (exporter.Export(&scene, format, path) != AI_SUCCESS) {
      state.SkipWithError(exporter.GetErrorString());
      return;
    }
  }
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(path));
}

void BM_ExportStl(benchmark::State& state) {
  ExportOurs(state, "out.stl", Export_STL);
}
void BM_ExportStl_Independent(benchmark::State& state) {
  // In Assimp, "stlb" selects binary STL, while plain "stl" would write text.
  ExportTheirs(state, "theirs.stl", "stlb");
}
void BM_ExportPly(benchmark::State& state) {
  ExportOurs(state, "out.ply", Export_PLY);
}
void BM_ExportPly_Independent(benchmark::State& state) {
  ExportTheirs(state, "theirs.ply", "ply");
}
void BM_ExportDae(benchmark::State& state) {
  ExportOurs(state, "out.dae", Export_DAE);
}
void BM_ExportDae_Independent(benchmark::State& state) {
  ExportTheirs(state, "theirs.dae", "collada");
}

// Fixes each case at three iterations, so a slow first one, with cold caches, makes up a third of
// the reported mean.
#define MESH_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(3)

MESH_BENCHMARK(BM_ImportStl);
MESH_BENCHMARK(BM_ImportStl_Independent);
MESH_BENCHMARK(BM_ImportPlyBinary);
MESH_BENCHMARK(BM_ImportPlyBinary_Independent);
MESH_BENCHMARK(BM_ImportPlyAscii);
MESH_BENCHMARK(BM_ImportPlyAscii_Independent);
MESH_BENCHMARK(BM_ImportDae);
MESH_BENCHMARK(BM_ImportDae_XmlLoadFileOnly);
MESH_BENCHMARK(BM_ImportDae_NestingScanOnly);
MESH_BENCHMARK(BM_ImportDae_Independent);
MESH_BENCHMARK(BM_ExportStl);
MESH_BENCHMARK(BM_ExportStl_Independent);
MESH_BENCHMARK(BM_ExportPly);
MESH_BENCHMARK(BM_ExportPly_Independent);
MESH_BENCHMARK(BM_ExportDae);
MESH_BENCHMARK(BM_ExportDae_Independent);

}  // namespace

BENCHMARK_MAIN();
