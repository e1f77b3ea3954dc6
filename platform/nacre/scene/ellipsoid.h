// Descriptions of shapes to build, and the builder of ellipsoids and of
// pieces of them bounded by longitudes and latitudes.
//
//   EllipsoidSpec spec;
//   spec.longitude_end = Angle<float>::FromDegrees(-45.f);
//   spec.latitude_start = Angle<float>::FromDegrees(45.f);
//   ShapePtr piece = BuildEllipsoidShape(spec);
//
// Geometry: the point at longitude lon and latitude lat lies in the
// direction (-cos lat * sin lon, sin lat, -cos lat * cos lon), so latitude +90
// is +y, longitude 0 on the equator is -z and longitude +90 is -x: seen from
// the centre, looking along -z with +y up, longitude grows to the left, as
// on a globe seen from inside. Each axis is then multiplied
// by half of `size` (size is the full extent), by `scale`, rotated by
// `rotation` and moved by `translation`. The piece is cut into
// `longitude_segment_count` columns of equal angle between longitude_start
// and longitude_end, and `latitude_segment_count` rows between latitude_end
// (top) and latitude_start, each cell two triangles. Texture coordinates
// span the whole piece: s runs from 0 at longitude_start to 1 at
// longitude_end, t from 0 at latitude_end to 1 at latitude_start, so an image
// stored top row first lies upright on it. Normals point outward.
// Thread safety: pure functions.
#ifndef PLATFORM_NACRE_SCENE_ELLIPSOID_H_
#define PLATFORM_NACRE_SCENE_ELLIPSOID_H_

#include <cstddef>

#include "platform/nacre/base/allocation.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/matrix.h"
#include "platform/nacre/math/vector.h"
#include "platform/nacre/scene/shape.h"

namespace nacre {

// What every shape description has.
struct ShapeSpec {
  AllocatorPtr allocator;  // Empty: the default allocator.
  Point<3, float> translation;
  float scale = 1.f;
  Matrix<3, float> rotation = Matrix<3, float>::Identity();
  VertexType vertex_type = VertexType::kPositionTexCoordsNormal;
  UsageMode usage_mode = UsageMode::kStaticDraw;
};

struct EllipsoidSpec : ShapeSpec {
  Angle<float> longitude_start = Angle<float>::FromDegrees(0.f);
  Angle<float> longitude_end = Angle<float>::FromDegrees(360.f);
  Angle<float> latitude_start = Angle<float>::FromDegrees(-90.f);
  Angle<float> latitude_end = Angle<float>::FromDegrees(90.f);
  // A count of 0 is taken as 1.
  size_t longitude_segment_count = 10;
  size_t latitude_segment_count = 10;
  Vector<3, float> size = Vector<3, float>(1.f, 1.f, 1.f);
};

// Returns the mesh that `spec` describes: (longitude_segment_count + 1) x
// (latitude_segment_count + 1) vertices, row by row from the top, and two
// triangles per cell.
ShapePtr BuildEllipsoidShape(const EllipsoidSpec& spec);

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_ELLIPSOID_H_
