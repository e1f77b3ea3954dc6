// TileProvider: the source of a tiled panorama's tiles.
#ifndef PANO_TILE_PROVIDER_H_
#define PANO_TILE_PROVIDER_H_

#include "pano/tile.h"

namespace vr {

// A source of tiles, owned by the renderable that shows them.
// Thread safety: Init and GetTile run on the renderable's worker thread.
// GetTileConfig is also read on other threads: its tile_type must be final
// right after construction, and the rest must be final once Init has
// returned true and never change afterwards.
class TileProvider {
 public:
  virtual ~TileProvider() = default;

  // Prepares the tiles; called once, before any GetTile. Returns false iff
  // the provider cannot deliver.
  [[nodiscard]] virtual bool Init() = 0;
  // Returns how the panorama is cut (see the class comment for when each
  // field is final).
  virtual const TileConfig& GetTileConfig() const = 0;
  // Fills `*tile` (default-constructed by the caller) for `coord`: the
  // configuration's tile_type, `coord`, and for a stereo tile both images.
  // Returns false iff this tile failed. REQUIRES: Init returned true.
  virtual bool GetTile(const TileCoord& coord, Tile* tile) const = 0;
};

}  // namespace vr

#endif  // PANO_TILE_PROVIDER_H_
