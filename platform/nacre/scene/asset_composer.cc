#include "platform/nacre/scene/asset_composer.h"

#include <map>

#include "platform/nacre/scene/testing/asset_registrations.h"

namespace nacre {
namespace {

struct AssetStore {
  Mutex mu;
  std::map<std::string, std::string> files GUARDED_BY(mu);
  // Calls of RegisterAssetData per name, for scene_testing.
  std::map<std::string, int> registrations GUARDED_BY(mu);
};

AssetStore& Store() {
  // Never destroyed: composers may read assets during exit.
  static AssetStore* const store = new AssetStore;
  return *store;
}

}  // namespace

bool ZipAssetManager::RegisterAssetData(const std::string& name,
                                        const std::string& data) {
  AssetStore& store = Store();
  MutexLock lock(&store.mu);
  ++store.registrations[name];
  return store.files.emplace(name, data).second;
}

bool ZipAssetManager::GetFileData(const std::string& name, std::string* data) {
  AssetStore& store = Store();
  MutexLock lock(&store.mu);
  auto it = store.files.find(name);
  if (it == store.files.end()) return false;
  *data = it->second;
  return true;
}

bool ZipAssetManager::ContainsFile(const std::string& name) {
  AssetStore& store = Store();
  MutexLock lock(&store.mu);
  return store.files.count(name) != 0;
}

namespace scene_testing {

int CountAssetRegistrations(const std::string& name) {
  AssetStore& store = Store();
  MutexLock lock(&store.mu);
  auto it = store.registrations.find(name);
  return it == store.registrations.end() ? 0 : it->second;
}

}  // namespace scene_testing

std::string ZipAssetComposer::GetSource() {
  MutexLock lock(&mu_);
  if (has_source_ && !track_changes_) return source_;
  std::string source;
  if (!ZipAssetManager::GetFileData(asset_name_, &source)) return std::string();
  has_source_ = true;
  source_ = source;
  return source;
}

}  // namespace nacre
