// Shader sources from named assets. ZipAssetManager is the process-wide
// in-memory store of asset files; a ZipAssetComposer hands one of them to a
// ShaderManager as a shader source.
//
//   ZipAssetManager::RegisterAssetData("pano.vp", kVertexSource);
//   SharedPtr<ShaderSourceComposer> vertex(
//       new ZipAssetComposer("pano.vp", false));
//   std::string source = vertex->GetSource();
//
// Thread safety: every operation may be called from any thread.
#ifndef PLATFORM_NACRE_SCENE_ASSET_COMPOSER_H_
#define PLATFORM_NACRE_SCENE_ASSET_COMPOSER_H_

#include <string>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/base/thread_annotations.h"

namespace nacre {

class ZipAssetManager {
 public:
  // Stores `data` under `name`. Returns false, keeping the stored data, iff
  // `name` is already registered.
  static bool RegisterAssetData(const std::string& name,
                                const std::string& data);
  // Copies the data of `name` to `*data`. Returns false, leaving `*data`
  // alone, iff `name` is not registered.
  static bool GetFileData(const std::string& name, std::string* data);
  // Returns true iff `name` is registered.
  static bool ContainsFile(const std::string& name);
};

// Produces the text of one shader stage.
class ShaderSourceComposer : public Referent {
 public:
  // Returns the source; empty when it cannot be produced.
  virtual std::string GetSource() = 0;

 protected:
  ~ShaderSourceComposer() override = default;
};

using ShaderSourceComposerPtr = SharedPtr<ShaderSourceComposer>;

// The source is the asset `asset_name` of ZipAssetManager. With
// `track_changes` false the asset is read once, at the first GetSource that
// finds it, and that text is kept; with true every GetSource reads it again.
class ZipAssetComposer : public ShaderSourceComposer {
 public:
  ZipAssetComposer(const std::string& asset_name, bool track_changes)
      : asset_name_(asset_name), track_changes_(track_changes) {}

  // Returns the asset's text, or an empty string iff it is not registered.
  std::string GetSource() override;

 private:
  const std::string asset_name_;
  const bool track_changes_;
  Mutex mu_;
  bool has_source_ GUARDED_BY(mu_) = false;
  std::string source_ GUARDED_BY(mu_);
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_ASSET_COMPOSER_H_
