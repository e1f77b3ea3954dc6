// The in-memory triangle mesh that the mesh readers and writers fill and
// write, the export options they take, and the small vector helpers they use.
// Thread safety: none of these types locks; a Mesh is used by one thread at a
// time.
#ifndef PLATFORM_KIT_MESH_MESH_H_
#define PLATFORM_KIT_MESH_MESH_H_

#include <cstdint>
#include <string>
#include <vector>

// A 2-component float vector: the two texture coordinates of a vertex.
struct Vector2 {
  Vector2() = default;
  Vector2(float x_value, float y_value) : x(x_value), y(y_value) {}

  float x = 0.0f;
  float y = 0.0f;
};

// A 3-component float vector: a position or a normal.
struct Vector3 {
  Vector3() = default;
  Vector3(float x_value, float y_value, float z_value)
      : x(x_value), y(y_value), z(z_value) {}

  // Returns the componentwise difference.
  Vector3 operator-(const Vector3& other) const {
    return Vector3(x - other.x, y - other.y, z - other.z);
  }

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A 4-component float vector: an RGBA colour, components in 0 to 1.
struct Vector4 {
  float x = 0.0f;  // Red.
  float y = 0.0f;  // Green.
  float z = 0.0f;  // Blue.
  float w = 0.0f;  // Alpha.
};

// An indexed triangle mesh. Triangle k is formed by the vertices numbered
// indices[3k], indices[3k + 1] and indices[3k + 2]; each attribute array holds
// one entry per vertex when present.
class Mesh {
 public:
  // Empties `comment` and every array; `name` and `units`, which belong to
  // the caller, stay as they are.
  void Clear();

  // Return true iff the attribute array is non-empty and has exactly one entry
  // per vertex; a writer treats any other length as absent.
  bool HasNormals() const {
    return !normals.empty() && normals.size() == vertices.size();
  }
  bool HasTexCoords() const {
    return !texCoords.empty() && texCoords.size() == vertices.size();
  }
  bool HasColors() const {
    return !colors.empty() && colors.size() == vertices.size();
  }

  std::string name;     // The caller's label; no reader or writer uses it.
  std::string comment;  // Free text: file header or comment lines.
  std::string units;  // The caller's length unit; no reader or writer uses it.
  std::vector<int32_t> indices;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector4> colors;
  std::vector<Vector2> texCoords;
};

// Export options of the mesh writers. Every flag defaults to false.
struct Options {
  bool dropNormals = false;    // Normals are not written.
  bool dropTexCoords = false;  // Texture coordinates are not written.
  bool dropColors = false;     // Colours are not written.
};

// Returns `text` without leading and trailing spaces, tabs, carriage returns,
// line feeds, vertical tabs and form feeds.
std::string TrimString(const std::string& text);

// Returns the cross product a x b.
Vector3 Cross(const Vector3& a, const Vector3& b);

// Returns `v` scaled to unit length; a zero-length vector stays zero.
Vector3 Normalize(Vector3 v);

#endif  // PLATFORM_KIT_MESH_MESH_H_
