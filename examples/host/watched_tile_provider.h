// A tile provider that tells the host whether the provider it wraps could
// start: the renderable reports no failure of its own, and a panorama that
// cannot be decoded would otherwise just never arrive.
//
//   auto status = std::make_shared<ProviderStatus>();
//   auto provider = std::make_unique<WatchedTileProvider>(
//       std::make_unique<vr::ImageSplitterTileProvider>(std::move(source),
//                                                       ...),
//       source_pointer, status);
//   // hand `provider` to the renderable; poll status->state() per frame
//
// Thread safety: ProviderStatus may be used from any thread. The provider is
// used as the renderable uses any provider (Init and GetTile on its worker).
#ifndef EXAMPLES_HOST_WATCHED_TILE_PROVIDER_H_
#define EXAMPLES_HOST_WATCHED_TILE_PROVIDER_H_

#include <memory>
#include <string>

#include "pano/tile.h"
#include "pano/tile_provider.h"
#include "platform/kit/image/image_source.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"

namespace host {

// The outcome of a provider's Init, shared between the renderable's worker
// and the host's render thread.
class ProviderStatus {
 public:
  enum class State { kPending, kReady, kFailed };

  // Records that Init returned `ready`, with `total_tiles` tiles to come, or
  // why it failed (`error`, possibly empty).
  void Set(bool ready, int total_tiles, const std::string& error = "");
  State state() const;
  // The number of tiles of the panorama; 0 until the state is kReady.
  int total_tiles() const;
  // Why Init failed, where the provider's image source said; else empty.
  std::string error() const;

 private:
  mutable nacre::Mutex mu_;
  State state_ GUARDED_BY(mu_) = State::kPending;
  int total_tiles_ GUARDED_BY(mu_) = 0;
  std::string error_ GUARDED_BY(mu_);
};

// Forwards every call to `inner` and records the outcome of Init in `status`,
// with the reason that `source` gives when Init fails.
class WatchedTileProvider : public vr::TileProvider {
 public:
  // `source` is the image source that `inner` decodes, owned by `inner`;
  // null where there is none.
  WatchedTileProvider(std::unique_ptr<vr::TileProvider> inner,
                      const vr::ImageSource* source,
                      std::shared_ptr<ProviderStatus> status);

  [[nodiscard]] bool Init() override;
  const vr::TileConfig& GetTileConfig() const override;
  bool GetTile(const vr::TileCoord& coord, vr::Tile* tile) const override;

 private:
  const std::unique_ptr<vr::TileProvider> inner_;
  const vr::ImageSource* const source_;
  const std::shared_ptr<ProviderStatus> status_;
};

}  // namespace host

#endif  // EXAMPLES_HOST_WATCHED_TILE_PROVIDER_H_
