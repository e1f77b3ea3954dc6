/*
 * Implements the mesh reset and the stateless string and vector helpers.
 */
#include "platform/kit/mesh/mesh.h"

#include <cmath>

void Mesh::Clear() {
  comment.clear();
  indices.clear();
  vertices.clear();
  normals.clear();
  colors.clear();
  texCoords.clear();
}

std::string TrimString(const std::string& text) {
  static const char kWhiteSpace[] = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kWhiteSpace);
  // Once one non-blank character is known to exist, the search from the end must succeed too.
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z,
                 a.x * b.y - a.y * b.x);
}

Vector3 Normalize(Vector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Avoids dividing zero by zero, which would give NaN components. For (3, 0, 4) the length is 5
  // and the result (0.6, 0, 0.8).
  if (length == 0.0f) return Vector3();
  return Vector3(v.x / length, v.y / length, v.z / length);
}
