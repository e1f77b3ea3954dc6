// Test helper: mesh arrays as flat float lists for comparison, and the float
// values whose text the writers must spell as the standard stream does, with
// the text expected for each.
// Thread safety: pure functions and constants.
#ifndef MESH_TESTING_MESH_VALUES_H_
#define MESH_TESTING_MESH_VALUES_H_

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/mesh/mesh.h"

inline std::vector<float> Flatten(const std::vector<Vector3>& values) {
  std::vector<float> out;
  for (const Vector3& v : values) out.insert(out.end(), {v.x, v.y, v.z});
  return out;
}

inline std::vector<float> Flatten(const std::vector<Vector2>& values) {
  std::vector<float> out;
  for (const Vector2& v : values) out.insert(out.end(), {v.x, v.y});
  return out;
}

// Values at the edges of six significant digits, of the exponent form and of
// the float range.
inline const float kFormattedFloats[] = {
    0.1f,
    1e6f,
    999999.0f,
    999999.5f,
    1e-4f,
    9.9e-5f,
    -0.0f,
    123456789.0f,
    1.0f / 3,
    1e-40f,
    3.4e38f,
    INFINITY,
    -INFINITY,
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN()};

// Returns the text the writers give `value`: the standard stream's, except
// for infinities and NaNs, whose spelling the libraries choose and the
// writers fix.
inline std::string WantFloatText(float value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::ostringstream out;
  out << value;
  return out.str();
}

#endif  // MESH_TESTING_MESH_VALUES_H_
