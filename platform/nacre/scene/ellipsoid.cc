#include "platform/nacre/scene/ellipsoid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nacre {
namespace {

// Returns m v for a full 3x3 matrix; the math types multiply a 3x3 matrix
// only with homogeneous 2-D values.
Vector<3, float> Multiply(const Matrix<3, float>& m,
                          const Vector<3, float>& v) {
  Vector<3, float> result;
  for (int row = 0; row < 3; ++row)
    result[row] = m(row, 0) * v[0] + m(row, 1) * v[1] + m(row, 2) * v[2];
  return result;
}

}  // namespace

ShapePtr BuildEllipsoidShape(const EllipsoidSpec& spec) {
  const size_t columns = std::max<size_t>(spec.longitude_segment_count, 1);
  const size_t rows = std::max<size_t>(spec.latitude_segment_count, 1);
  const size_t row_vertices = columns + 1;
  const bool with_tex_coords = HasTexCoords(spec.vertex_type);
  const bool with_normals = HasNormals(spec.vertex_type);

  const double lon_start = spec.longitude_start.Radians();
  const double lon_span = spec.longitude_end.Radians() - lon_start;
  const double lat_end = spec.latitude_end.Radians();
  const double lat_span = lat_end - spec.latitude_start.Radians();
  double semi_axes[3];
  for (int i = 0; i < 3; ++i)
    semi_axes[i] = 0.5 * static_cast<double>(spec.size[i]) * spec.scale;

  Shape::Mesh mesh;
  const size_t vertex_count = row_vertices * (rows + 1);
  mesh.positions.reserve(vertex_count);
  if (with_tex_coords) mesh.tex_coords.reserve(vertex_count);
  if (with_normals) mesh.normals.reserve(vertex_count);
  for (size_t row = 0; row <= rows; ++row) {
    const double t = static_cast<double>(row) / static_cast<double>(rows);
    const double lat = lat_end - t * lat_span;
    for (size_t column = 0; column <= columns; ++column) {
      const double s =
          static_cast<double>(column) / static_cast<double>(columns);
      const double lon = lon_start + s * lon_span;
      const double direction[3] = {-std::cos(lat) * std::sin(lon),
                                   std::sin(lat),
                                   -std::cos(lat) * std::cos(lon)};
      Vector<3, float> local;
      Vector<3, float> normal;
      for (int i = 0; i < 3; ++i) {
        local[i] = static_cast<float>(direction[i] * semi_axes[i]);
        // The gradient of the ellipsoid's equation; a zero axis gives a flat
        // normal along that axis' plane.
        normal[i] = semi_axes[i] == 0.0
                        ? 0.f
                        : static_cast<float>(direction[i] / semi_axes[i]);
      }
      mesh.positions.push_back(spec.translation +
                               Multiply(spec.rotation, local));
      if (with_tex_coords) {
        mesh.tex_coords.emplace_back(static_cast<float>(s),
                                     static_cast<float>(t));
      }
      if (with_normals) {
        normal = Multiply(spec.rotation, normal);
        Normalize(&normal);
        mesh.normals.push_back(normal);
      }
    }
  }

  mesh.indices.reserve(columns * rows * 6);
  for (size_t row = 0; row < rows; ++row) {
    for (size_t column = 0; column < columns; ++column) {
      const auto top_left = static_cast<uint32_t>(row * row_vertices + column);
      const auto bottom_left = static_cast<uint32_t>(top_left + row_vertices);
      mesh.indices.insert(mesh.indices.end(),
                          {top_left, bottom_left, top_left + 1, top_left + 1,
                           bottom_left, bottom_left + 1});
    }
  }
  return ShapePtr(
      new Shape(spec.vertex_type, spec.usage_mode, std::move(mesh)));
}

}  // namespace nacre
