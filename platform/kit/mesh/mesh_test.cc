/*
 * Checks the mesh container and the vector and string helpers that come with it, using small
 * values built in memory. Each test makes its own objects, so the tests share no state and can run
 * in any order. The presence and clearing tests only size the attribute arrays, because the
 * expected answers depend on counts and not on contents.
 */
#include "platform/kit/mesh/mesh.h"

#include <gtest/gtest.h>

namespace {

TEST(Mesh, PresenceNeedsOneEntryPerVertex) {
  struct Case {
    size_t vertices;
    size_t attributes;
    bool present;
  };
  // The {0, 0} row shows that equal counts are not enough: without vertices, no attribute counts
  // as present. The {2, 3} row shows that a surplus fails just as a shortage does.
  const Case kCases[] = {
      {4, 4, true}, {4, 3, false}, {0, 0, false}, {2, 3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.vertices << " vertices, "
                                    << c.attributes << " attributes");
    Mesh mesh;
    mesh.vertices.resize(c.vertices);
    mesh.normals.resize(c.attributes);
    mesh.texCoords.resize(c.attributes);
    mesh.colors.resize(c.attributes);
    EXPECT_EQ(mesh.HasNormals(), c.present);
    EXPECT_EQ(mesh.HasTexCoords(), c.present);
    EXPECT_EQ(mesh.HasColors(), c.present);
  }
}

TEST(Mesh, ClearEmptiesCommentAndArraysOnly) {
  Mesh mesh;
  mesh.name = "name";
  mesh.units = "mm";
  mesh.comment = "text";
  mesh.indices = {0, 1, 2};
  mesh.vertices.resize(3);
  mesh.normals.resize(3);
  mesh.colors.resize(3);
  mesh.texCoords.resize(3);
  mesh.Clear();
  EXPECT_TRUE(mesh.comment.empty());
  EXPECT_TRUE(mesh.indices.empty());
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.normals.empty());
  EXPECT_TRUE(mesh.colors.empty());
  EXPECT_TRUE(mesh.texCoords.empty());
  EXPECT_EQ(mesh.name, "name");
  EXPECT_EQ(mesh.units, "mm");
}

TEST(Mesh, TrimStringStripsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimString("  a b \t\r"), "a b");
  EXPECT_EQ(TrimString(" \t "), "");
  EXPECT_EQ(TrimString(""), "");
  EXPECT_EQ(TrimString("x"), "x");
}

TEST(Mesh, CrossAndNormalize) {
  Vector3 x(1, 0, 0);
  Vector3 y(0, 1, 0);
  // Operand order matters: Cross(y, x) would give z = -1.
  const Vector3 z = Cross(x, y);
  EXPECT_EQ(z.x, 0.0f);
  EXPECT_EQ(z.y, 0.0f);
  EXPECT_EQ(z.z, 1.0f);

  // The length is sqrt(9 + 16) = 5, so the components become 3/5 and 4/5.
  const Vector3 unit = Normalize(Vector3(3, 0, 4));
  EXPECT_FLOAT_EQ(unit.x, 0.6f);
  EXPECT_FLOAT_EQ(unit.z, 0.8f);

  // A zero vector has no direction; it must come back as zeros, not as the NaN of 0/0.
  const Vector3 zero = Normalize(Vector3());
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
}

TEST(Mesh, VectorDifferenceIsComponentwise) {
  const Vector3 d = Vector3(5, 7, 9) - Vector3(1, 2, 3);
  EXPECT_EQ(d.x, 4.0f);
  EXPECT_EQ(d.y, 5.0f);
  EXPECT_EQ(d.z, 6.0f);
}

}  // namespace
