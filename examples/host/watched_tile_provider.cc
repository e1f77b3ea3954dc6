/*
 * Runs a wrapped provider's Init and publishes the outcome through a status object that another
 * thread can poll. Tile calls pass straight to the inner provider and leave the status alone.
 */
#include "examples/host/watched_tile_provider.h"

#include <utility>

namespace host {

void ProviderStatus::Set(bool ready, int total_tiles,
                         const std::string& error) {
  // One lock covers the three fields, so a reader who has seen kReady finds the tile count already
  // in place.
  nacre::MutexLock lock(&mu_);
  state_ = ready ? State::kReady : State::kFailed;
  total_tiles_ = ready ? total_tiles : 0;
  error_ = ready ? "" : error;
}

std::string ProviderStatus::error() const {
  nacre::MutexLock lock(&mu_);
  return error_;
}

ProviderStatus::State ProviderStatus::state() const {
  nacre::MutexLock lock(&mu_);
  return state_;
}

int ProviderStatus::total_tiles() const {
  nacre::MutexLock lock(&mu_);
  return total_tiles_;
}

WatchedTileProvider::WatchedTileProvider(
    std::unique_ptr<vr::TileProvider> inner, const vr::ImageSource* source,
    std::shared_ptr<ProviderStatus> status)
    : inner_(std::move(inner)), source_(source), status_(std::move(status)) {}

bool WatchedTileProvider::Init() {
  const bool ready = inner_->Init();
  // The tile configuration is asked for its count only after success; a failure without a source
  // is recorded with an empty reason.
  status_->Set(ready, ready ? inner_->GetTileConfig().GetNumTiles() : 0,
               ready || source_ == nullptr ? "" : source_->GetLastError());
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
