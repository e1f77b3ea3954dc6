/*
 * Registers each entry of the skyquilt asset table with nacre's asset store under its own name.
 */
#include "platform/kit/shaders/tiled_pano_renderable_shaders.h"

#include "platform/kit/shaders/skyquilt_sources.h"
#include "platform/nacre/scene/asset_composer.h"

namespace vr {

bool TiledPanoRenderableShaders::RegisterAssets() {
  bool all_new = true;
  for (const auto& asset : shaders_internal::kSkyquiltAssets) {
    // The &= does not short-circuit, so the remaining assets are still registered after one fails.
    all_new &=
        nacre::ZipAssetManager::RegisterAssetData(asset.name, asset.source);
  }
  return all_new;
}

}  // namespace vr
