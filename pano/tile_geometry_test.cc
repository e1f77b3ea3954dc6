/*
 * Checks, without a renderer or threads, how the panorama renderable turns a tiling and a tile
 * coordinate into a piece of sphere. The first test covers the segment count for an angular span.
 * The later ones build shape specs from small configurations and compare their angles, segment
 * counts and texture scales. Longitude runs from 0 at the left edge down to -360 degrees at the
 * right, latitude from 90 at the top to -90 at the bottom. Segment counts are compared exactly, so
 * they also pin down the float rounding of the spans.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "pano/tiled_pano_renderable.h"

namespace vr {
namespace {

using Angle = nacre::Angle<float>;

// Cuts the image into square tiles, rounding the counts up so that a partial tile at the right or
// bottom edge counts as one: 3000 x 1500 in 1024-pixel tiles gives 3 x 2. The tile type keeps its
// default, mono.
TileConfig MonoConfig(int image_width, int image_height, int tile_size) {
  TileConfig config;
  config.tile_width = config.tile_height = tile_size;
  config.image_width = image_width;
  config.image_height = image_height;
  config.num_tiles_x = (image_width + tile_size - 1) / tile_size;
  config.num_tiles_y = (image_height + tile_size - 1) / tile_size;
  return config;
}

// The expected counts amount to one segment per started 5 degrees: 45 gives 9, while 114.24 gives
// 22.85 and so 23.
TEST(GetNumMeshSegmentsForAngularRange, RoundsUpTheSinglePrecisionSpan) {
  struct Case {
    float a_degrees, b_degrees;
    size_t want;
  };
  // The last row's span, 2e38 degrees, is finite, but its segment count would not fit in size_t;
  // it too must give 0.
  const Case kCases[] = {
      {0.f, -45.f, 9},
      {-135.f, -180.f, 10},  // 45.000004 after the trip.
      {-180.f, -360.f, 36},
      {90.f, 45.f, 9},
      {-245.76f, -360.f, 23},
      {0.f, 0.f, 0},
      // A tiling without pixels gives NaN or infinite angles: no segments.
      {std::nanf(""), 0.f, 0},
      {0.f, std::numeric_limits<float>::infinity(), 0},
      {-std::numeric_limits<float>::infinity(), 0.f, 0},
      {1e38f, -1e38f, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a_degrees << " " << c.b_degrees);
    EXPECT_EQ(
        TiledPanoRenderable::GetNumMeshSegmentsForAngularRange(
            Angle::FromDegrees(c.a_degrees), Angle::FromDegrees(c.b_degrees)),
        c.want);
  }
}

TEST(BuildTileShapeSpec, PlacesTilesOnTheirPiecesOfSphere) {
  struct Case {
    const char* name;
    TileConfig config;
    TileCoord coord;
    float lon_start, lon_end, lat_start, lat_end;
    size_t lon_segments, lat_segments;
    float scale_x, scale_y;
  };
  // Latitude start is a tile's lower edge and latitude end its upper one. In the 3000 x 1500 case,
  // tile (2, 1) holds 3000 - 2048 = 952 by 1500 - 1024 = 476 panorama pixels, so its texture
  // scales are 952 / 1024 and 476 / 1024.
  const Case kCases[] = {
      {"first of 8x4", MonoConfig(4096, 2048, 512), TileCoord(0, 0), 0.f, -45.f,
       45.f, 90.f, 9, 9, 1.f, 1.f},
      {"(3, 1) of 8x4", MonoConfig(4096, 2048, 512), TileCoord(3, 1), -135.f,
       -180.f, 0.f, 45.f, 10, 9, 1.f, 1.f},
      {"last of 8x4", MonoConfig(4096, 2048, 512), TileCoord(7, 3), -315.f,
       -360.f, -90.f, -45.f, 10, 9, 1.f, 1.f},
      {"(1, 0) of 2x1", MonoConfig(4096, 2048, 2048), TileCoord(1, 0), -180.f,
       -360.f, -90.f, 90.f, 36, 36, 1.f, 1.f},
      {"edge (2, 1) of 3000x1500", MonoConfig(3000, 1500, 1024),
       TileCoord(2, 1), -245.76f, -360.f, -90.f, -32.88f, 23, 12, 0.9296875f,
       0.46484375f},
      {"inner (1, 0) of 3000x1500", MonoConfig(3000, 1500, 1024),
       TileCoord(1, 0), -122.88f, -245.76f, -32.88f, 90.f, 25, 25, 1.f, 1.f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TiledPanoRenderable::TileShapeSpec spec =
        TiledPanoRenderable::BuildTileShapeSpec(c.config, c.coord);
    EXPECT_EQ(spec.vertex_type, nacre::VertexType::kPositionTexCoords);
    EXPECT_EQ(spec.usage_mode, nacre::UsageMode::kStaticDraw);
    EXPECT_EQ(spec.scale, 1.f);
    EXPECT_EQ(spec.size, (nacre::Vector<3, float>(1.f, 1.f, 1.f)));
    // Angles get a tolerance because degrees don't survive the float arithmetic exactly.
    EXPECT_NEAR(spec.longitude_start.Degrees(), c.lon_start, 1e-3f);
    EXPECT_NEAR(spec.longitude_end.Degrees(), c.lon_end, 1e-3f);
    EXPECT_NEAR(spec.latitude_start.Degrees(), c.lat_start, 1e-3f);
    EXPECT_NEAR(spec.latitude_end.Degrees(), c.lat_end, 1e-3f);
    EXPECT_EQ(spec.longitude_segment_count, c.lon_segments);
    EXPECT_EQ(spec.latitude_segment_count, c.lat_segments);
    // Exact comparison works here: the expected fractions have a power of two below the line, so
    // float holds them without rounding.
    EXPECT_EQ(spec.texture_scale_x, c.scale_x);
    EXPECT_EQ(spec.texture_scale_y, c.scale_y);
  }
}

TEST(BuildTileShapeSpec, MeshesAn8x4PanoramaIn2700Quads) {
  const TileConfig config = MonoConfig(4096, 2048, 512);
  std::vector<size_t> columns;
  size_t quads = 0;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 4; ++y) {
      const auto spec =
          TiledPanoRenderable::BuildTileShapeSpec(config, TileCoord(x, y));
      // One row is enough to record the counts per column; the quad total still takes in the other
      // rows.
      if (y == 0) columns.push_back(spec.longitude_segment_count);
      EXPECT_EQ(spec.latitude_segment_count, 9u);
      quads += spec.longitude_segment_count * spec.latitude_segment_count;
    }
  }
  // Each column spans 45 degrees, yet three spans come out just above it in float and get a tenth
  // segment. The sum is 75, and 75 times 4 rows of 9 makes 2700.
  EXPECT_EQ(columns, (std::vector<size_t>{9, 9, 9, 10, 9, 10, 9, 10}));
  EXPECT_EQ(quads, 2700u);
}

TEST(BuildTileShapeSpec, StereoTilingGivesTheMonoPieces) {
  TileConfig stereo = MonoConfig(4096, 2048, 1024);
  stereo.tile_type = kStereo;
  // Halving the tile height doubles the rows to 2048 / 512 = 4. The mono configuration gets the
  // same change, so the two differ in tile type alone.
  stereo.tile_height = 512;
  stereo.num_tiles_y = 4;
  TileConfig mono = MonoConfig(4096, 2048, 1024);
  mono.tile_height = 512;
  mono.num_tiles_y = 4;
  // The first and last tiles of the 4 x 4 grid.
  for (const TileCoord& coord : {TileCoord(0, 0), TileCoord(3, 3)}) {
    const auto a = TiledPanoRenderable::BuildTileShapeSpec(stereo, coord);
    const auto b = TiledPanoRenderable::BuildTileShapeSpec(mono, coord);
    EXPECT_EQ(a.longitude_start, b.longitude_start);
    EXPECT_EQ(a.latitude_end, b.latitude_end);
    EXPECT_EQ(a.longitude_segment_count, b.longitude_segment_count);
    EXPECT_EQ(a.latitude_segment_count, b.latitude_segment_count);
  }
}

}  // namespace
}  // namespace vr
