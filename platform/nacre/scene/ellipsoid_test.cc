#include "platform/nacre/scene/ellipsoid.h"

#include <cmath>
#include <set>

#include "gtest/gtest.h"

namespace nacre {
namespace {

constexpr float kTolerance = 1e-5f;

float Length(const Vector<3, float>& v) { return std::sqrt(Dot(v, v)); }

// Returns the longitude and latitude, in degrees, of `p` on the unit-direction
// convention of BuildEllipsoidShape.
void ToAngles(const Point<3, float>& p, double* lon, double* lat) {
  const double r = Length(p - Point<3, float>());
  *lat = std::asin(p[1] / r) * 180.0 / M_PI;
  *lon = std::atan2(-p[0], -p[2]) * 180.0 / M_PI;
}

TEST(BuildEllipsoidShape, DefaultSpecIsAWholeSphereOfDiameterOne) {
  EllipsoidSpec spec;
  EXPECT_EQ(spec.vertex_type, VertexType::kPositionTexCoordsNormal);
  EXPECT_EQ(spec.usage_mode, UsageMode::kStaticDraw);
  EXPECT_EQ(spec.scale, 1.f);
  EXPECT_EQ(spec.rotation, (Matrix<3, float>::Identity()));
  EXPECT_EQ(spec.longitude_segment_count, 10u);
  EXPECT_EQ(spec.latitude_segment_count, 10u);

  ShapePtr shape = BuildEllipsoidShape(spec);
  const Shape::Mesh& mesh = shape->GetMesh();
  // 10 columns and 10 rows of cells need 11 * 11 = 121 vertices, and 100 cells make 200 triangles.
  ASSERT_EQ(mesh.positions.size(), 121u);
  ASSERT_EQ(mesh.tex_coords.size(), 121u);
  ASSERT_EQ(mesh.normals.size(), 121u);
  EXPECT_EQ(shape->GetTriangleCount(), 200u);
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vector<3, float> radial = mesh.positions[i] - Point<3, float>();
    EXPECT_NEAR(Length(radial), 0.5f, kTolerance);
    // On a sphere of radius 0.5 about the origin the unit normal is the radial vector divided by
    // 0.5, hence the factor 2.
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(mesh.normals[i][axis], 2.f * radial[axis], kTolerance);
  }
  for (uint32_t index : mesh.indices) EXPECT_LT(index, 121u);
}

TEST(BuildEllipsoidShape, PieceSpansItsAnglesAndTheWholeTexture) {
  EllipsoidSpec spec;
  spec.vertex_type = VertexType::kPositionTexCoords;
  spec.longitude_start = Angle<float>::FromDegrees(-135.f);
  spec.longitude_end = Angle<float>::FromDegrees(-180.f);
  spec.latitude_start = Angle<float>::FromDegrees(0.f);
  spec.latitude_end = Angle<float>::FromDegrees(45.f);
  spec.longitude_segment_count = 10;
  spec.latitude_segment_count = 9;

  ShapePtr shape = BuildEllipsoidShape(spec);
  const Shape::Mesh& mesh = shape->GetMesh();
  ASSERT_EQ(mesh.positions.size(), 11u * 10u);
  EXPECT_TRUE(mesh.normals.empty());
  EXPECT_EQ(shape->GetTriangleCount(), 2u * 10u * 9u);

  struct Corner {
    size_t index;
    float s, t;
    double lon, lat;
  };
  // Rows hold 11 vertices, so 0 and 10 are the ends of the top row, and 9 * 11 = 99 and 109 are
  // the ends of the bottom row.
  const Corner kCorners[] = {
      {0, 0.f, 0.f, -135.0, 45.0},
      {10, 1.f, 0.f, 180.0, 45.0},  // -180 and 180 are one meridian.
      {99, 0.f, 1.f, -135.0, 0.0},
      {109, 1.f, 1.f, 180.0, 0.0},
  };
  for (const Corner& c : kCorners) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(mesh.tex_coords[c.index], (Point<2, float>(c.s, c.t)));
    double lon, lat;
    ToAngles(mesh.positions[c.index], &lon, &lat);
    // Signs are dropped because rounding in x decides whether atan2 reports the shared meridian as
    // 180 or -180.
    EXPECT_NEAR(std::abs(lon), std::abs(c.lon), 1e-3);
    EXPECT_NEAR(lat, c.lat, 1e-3);
  }
  for (const Point<3, float>& p : mesh.positions) {
    double lon, lat;
    ToAngles(p, &lon, &lat);
    EXPECT_GE(lat, -1e-3);
    EXPECT_LE(lat, 45.0 + 1e-3);
    EXPECT_TRUE(lon <= -135.0 + 1e-3 || lon >= 180.0 - 1e-3) << lon;
  }
}

TEST(BuildEllipsoidShape, AppliesSizeScaleRotationAndTranslation) {
  EllipsoidSpec spec;
  // Halved and then doubled by the scale, these extents give semi-axes of 2, 4 and 6.
  spec.size = Vector<3, float>(2.f, 4.f, 6.f);
  spec.scale = 2.f;
  // A quarter turn about z: x goes to y, y to -x.
  spec.rotation =
      Matrix<3, float>(0.f, -1.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f);
  spec.translation = Point<3, float>(10.f, 0.f, 0.f);
  spec.longitude_segment_count = 0;  // Taken as 1.
  spec.latitude_segment_count = 2;

  ShapePtr shape = BuildEllipsoidShape(spec);
  const Shape::Mesh& mesh = shape->GetMesh();
  // One column gives two vertices per row and two rows of cells give three rows of vertices, so
  // index 2 starts the equator row.
  ASSERT_EQ(mesh.positions.size(), 2u * 3u);
  // The north pole (latitude 90: +y, semi-axis 4) turns to -x.
  EXPECT_NEAR(mesh.positions[0][0], 10.f - 4.f, kTolerance);
  EXPECT_NEAR(mesh.positions[0][1], 0.f, kTolerance);
  // Longitude 0 on the equator (-z, semi-axis 6) is left alone by the turn.
  EXPECT_NEAR(mesh.positions[2][2], -6.f, kTolerance);
  EXPECT_NEAR(mesh.normals[2][2], -1.f, kTolerance);
}

}  // namespace
}  // namespace nacre
