// The tile vocabulary that the tiled panorama renderable and its tile
// providers share: where a tile lies, how a panorama is cut, and one fetched
// tile.
//
// Tile (x, y) covers one eye's panorama from pixel column x * tile_width and
// pixel row y * tile_height, counted from the left and top edges; the last
// column and row may reach past the panorama's edge.
// Thread safety: plain values.
#ifndef PANO_TILE_H_
#define PANO_TILE_H_

#include "platform/nacre/scene/image.h"

namespace vr {

// Values of the tile_type fields below.
enum TileType : int {
  kMono = 1,    // One image per tile.
  kStereo = 2,  // A left-eye and a right-eye image per tile.
};

// A tile's column `x` and row `y`.
struct TileCoord {
  TileCoord() = default;
  TileCoord(int x, int y) : x(x), y(y) {}

  int x = 0;
  int y = 0;
};

// How a panorama is cut into tiles.
struct TileConfig {
  // Returns num_tiles_x * num_tiles_y.
  int GetNumTiles() const { return num_tiles_x * num_tiles_y; }

  int num_tiles_x = 0;
  int num_tiles_y = 0;
  int tile_type = kMono;
  int tile_width = 0;    // Pixels of every tile image, edge tiles included.
  int tile_height = 0;   // Pixels of every tile image, edge tiles included.
  int image_width = 0;   // Pixels of one eye's panorama.
  int image_height = 0;  // Pixels of one eye's panorama.
};

// One fetched tile. Copies share the images; pixels are never copied.
struct Tile {
  int tile_type = kMono;
  nacre::ImagePtr left_image;   // The tile's image (mono) or the left eye's.
  nacre::ImagePtr right_image;  // The right eye's image (stereo only).
  TileCoord coord;
};

}  // namespace vr

#endif  // PANO_TILE_H_
