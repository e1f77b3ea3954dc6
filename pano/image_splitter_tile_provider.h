// ImageSplitterTileProvider: serves the tiles of one decoded equirectangular
// panorama image, mono or stereo with the left eye above the right.
//
//   auto provider = std::make_unique<ImageSplitterTileProvider>(
//       ImageSource::FromFile(path, ImageSourceOptions()), 512,
//       ImageInputType::kMono);
//   provider->Init();                // decodes: 4096 x 2048 gives 8 x 4 tiles
//   Tile tile;
//   provider->GetTile(TileCoord(3, 1), &tile);  // a new 512 x 512 image
//
// Every tile image has the full tile size. Of an edge tile's part beyond the
// panorama (the renderable's texture scale keeps it from being shown), the
// first column and row repeat the panorama's edge pixels, so that filtering
// up to the edge blends no foreign pixels in; the rest is zero, or, for the
// left eye of a stereo image, the right eye's rows that follow.
#ifndef PANO_IMAGE_SPLITTER_TILE_PROVIDER_H_
#define PANO_IMAGE_SPLITTER_TILE_PROVIDER_H_

#include <memory>

#include "pano/tile_provider.h"
#include "platform/kit/image/image_input_type.h"
#include "platform/kit/image/image_source.h"
#include "platform/nacre/scene/image.h"

namespace vr {

// Cuts tiles out of an image decoded by Init; each GetTile copies the tile's
// rows, one memory copy per row, into new images.
// Thread safety: Init is called by one thread, before any other call. After
// it, GetTileConfig and GetTile only read and may overlap on any threads.
class ImageSplitterTileProvider : public TileProvider {
 public:
  // Takes `image_source`; nothing is decoded yet. The tile type follows
  // `input_type` at once (kMono gives mono tiles, any other value stereo).
  // A `tile_size` below 1, or below 2 for a stereo input (a stereo tile is
  // tile_size / 2 rows high), makes Init fail.
  ImageSplitterTileProvider(std::unique_ptr<ImageSource> image_source,
                            int tile_size, ImageInputType input_type);
  ImageSplitterTileProvider(const ImageSplitterTileProvider&) = delete;
  ImageSplitterTileProvider& operator=(const ImageSplitterTileProvider&) =
      delete;
  // Releases the decoded image, then deletes the image source.
  ~ImageSplitterTileProvider() override;

  // Decodes the image and completes the configuration. Returns false, with
  // the configuration unchanged, iff the tile size is below the minimum
  // (logged as "Cannot split the image into tiles of <n> pixels: ..."; nothing
  // is decoded) or decoding fails ("Could not decode input image"), both at
  // error severity. A second call decodes again.
  [[nodiscard]] bool Init() override;
  const TileConfig& GetTileConfig() const override { return tile_config_; }
  // Cuts the tile at `coord`. Returns false, with an error line, iff the
  // memory of a tile image cannot be had (a tile size far beyond the image);
  // nothing is thrown. REQUIRES: Init returned true.
  bool GetTile(const TileCoord& coord, Tile* tile) const override;

 private:
  // Makes the tile image at `coord`, `row_offset` rows further down the
  // decoded image, into `*out`. Returns false iff its pixels cannot be
  // allocated.
  bool FillTileImage(const TileCoord& coord, int row_offset,
                     nacre::ImagePtr* out) const;

  std::unique_ptr<ImageSource> image_source_;
  TileConfig tile_config_;
  const int tile_size_;
  nacre::ImagePtr image_;  // Empty until Init succeeds.
};

}  // namespace vr

#endif  // PANO_IMAGE_SPLITTER_TILE_PROVIDER_H_
