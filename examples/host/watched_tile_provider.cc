/*
 * Passes tile calls through to a wrapped provider and publishes the outcome of its Init, under a
 * mutex, for another thread to poll.
 */
#include "examples/host/watched_tile_provider.h"

#include <utility>

namespace host {

void ProviderStatus::Set(bool ready, int total_tiles) {
  std::lock_guard<std::mutex> lock(mu_);
  state_ = ready ? State::kReady : State::kFailed;
  // Both fields change under one lock, so a reader that sees kReady and then asks for total_tiles
  // gets the matching count.
  total_tiles_ = ready ? total_tiles : 0;
}

ProviderStatus::State ProviderStatus::state() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

int ProviderStatus::total_tiles() const {
  std::lock_guard<std::mutex> lock(mu_);
  return total_tiles_;
}

WatchedTileProvider::WatchedTileProvider(
    std::unique_ptr<vr::TileProvider> inner,
    std::shared_ptr<ProviderStatus> status)
    : inner_(std::move(inner)), status_(std::move(status)) {}

bool WatchedTileProvider::Init() {
  const bool ready = inner_->Init();
  // The inner configuration is read only after a successful Init; a failure reports 0 tiles.
  status_->Set(ready, ready ? inner_->GetTileConfig().GetNumTiles() : 0);
  return ready;
}

const vr::TileConfig& WatchedTileProvider::GetTileConfig() const {
  return inner_->GetTileConfig();
}

bool WatchedTileProvider::GetTile(const vr::TileCoord& coord,
                                  vr::Tile* tile) const {
  return inner_->GetTile(coord, tile);
}

}  // namespace host
