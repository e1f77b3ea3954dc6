// Shape: an indexed triangle mesh with per-vertex positions and, depending
// on its vertex type, texture coordinates and normals.
// Thread safety: immutable once built; may be read from any thread.
#ifndef PLATFORM_NACRE_SCENE_SHAPE_H_
#define PLATFORM_NACRE_SCENE_SHAPE_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/math/vector.h"

namespace nacre {

// Which attributes each vertex carries besides its position: bit 0 texture
// coordinates, bit 1 normals.
enum class VertexType : int {
  kPosition = 0,
  kPositionTexCoords = 1,
  kPositionNormal = 2,
  kPositionTexCoordsNormal = 3,
};

// How often the mesh is expected to change once uploaded.
enum class UsageMode : int {
  kDynamicDraw = 0,
  kStaticDraw = 1,
  kStreamDraw = 2,
};

inline bool HasTexCoords(VertexType type) {
  return (static_cast<int>(type) & 1) != 0;
}
inline bool HasNormals(VertexType type) {
  return (static_cast<int>(type) & 2) != 0;
}

class Shape : public Referent {
 public:
  struct Mesh {
    std::vector<Point<3, float>> positions;
    std::vector<Point<2, float>> tex_coords;  // Empty or one per position.
    std::vector<Vector<3, float>> normals;    // Empty or one per position.
    std::vector<uint32_t> indices;            // Three per triangle.
  };

  Shape(VertexType vertex_type, UsageMode usage_mode, Mesh mesh)
      : vertex_type_(vertex_type),
        usage_mode_(usage_mode),
        mesh_(std::move(mesh)) {}

  VertexType GetVertexType() const { return vertex_type_; }
  UsageMode GetUsageMode() const { return usage_mode_; }
  const Mesh& GetMesh() const { return mesh_; }
  size_t GetTriangleCount() const { return mesh_.indices.size() / 3; }

 private:
  ~Shape() override = default;

  const VertexType vertex_type_;
  const UsageMode usage_mode_;
  const Mesh mesh_;
};

using ShapePtr = SharedPtr<Shape>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_SHAPE_H_
