/*
 * Builds a sphere out of image tiles that a worker fetches and the render thread turns into scene
 * nodes. Init prepares the root node, its shader program and the shared sampler, then posts
 * FetchTiles, which pushes tiles into a mutex-guarded queue. Update pops one tile, checks its
 * image size, gives it a mesh, textures and a fade, and hangs it under the root. The root's child
 * count decides when the panorama is complete, and at that point the provider is released. Init
 * has to come first, since the later steps use the root, registry and sampler it creates.
 */
#include "pano/tiled_pano_renderable.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/kit/shaders/tiled_pano_renderable_shaders.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/once_flag.h"
#include "platform/nacre/gfx/gl_context.h"
#include "platform/nacre/scene/asset_composer.h"
#include "platform/nacre/scene/state_table.h"
#include "platform/nacre/scene/texture.h"

namespace vr {
namespace {

// The base name of the shader assets.
const std::string kTiledPanoShaderPrefix = "skyquilt";  // NOLINT

// Returns the process-wide flag that registers the shader assets once. The
// first caller that installs its flag wins; a caller that loses the race
// deletes its own. The flag is deleted at exit.
nacre::OnceFlag* GetRegisterAssetsFlag() {
  static std::atomic<nacre::OnceFlag*> flag{nullptr};
  // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
  // the constructed flag.
  nacre::OnceFlag* current = flag.load(std::memory_order_acquire);
  if (current) return current;
  auto* fresh = new nacre::OnceFlag;
  // On failure the exchange stores the winner's pointer in `current`, which is why `current` can
  // be returned after `fresh` is deleted.
  if (flag.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) {
    return nacre::StaticDeleter::Register(fresh);
  }
  delete fresh;
  return current;
}

// Used for labels only: tile x = 1, y = 2 gives "1_2".
std::string TileName(const TileCoord& coord) {
  return std::to_string(coord.x) + "_" + std::to_string(coord.y);
}

}  // namespace

// Installs a do-nothing callback, so Update can call `callback_` without a null check when the
// host never sets one.
TiledPanoRenderable::TiledPanoRenderable(
    const nacre::ShaderManagerPtr& shader_manager,
    std::unique_ptr<TileProvider> tile_provider)
    : shader_manager_(shader_manager),
      tile_provider_(std::move(tile_provider)),
      callback_(std::make_unique<TiledPanoCallback>()) {}

// The loop has to be stopped here in the body: `tile_provider_` is declared after `task_loop_` and
// is therefore destroyed before it, while a running FetchTiles still uses the provider.
TiledPanoRenderable::~TiledPanoRenderable() {
  // Refused iff Init never started the loop: nothing is left to end.
  (void)task_loop_.Stop(false);
}

lumo::Clock::time_point TiledPanoRenderable::GetTimeNow() const {
  return lumo::Clock::now();
}

void TiledPanoRenderable::SetOptions(const TiledPanoOptions& /*options*/) {}

void TiledPanoRenderable::SetCallBack(
    std::unique_ptr<TiledPanoCallback> callback) {
  callback_ = std::move(callback);
}

void TiledPanoRenderable::Init() {
  root_.Reset(new nacre::Node);
  root_->SetLabel("PanoMeshRoot");

  nacre::StateTablePtr state_table(new nacre::StateTable);
  // Blending stays off because tiles fade in through their "uBrightness" uniform, not through
  // transparency.
  state_table->Enable(nacre::StateTable::kBlend, false);
  state_table->Enable(nacre::StateTable::kDepthTest, true);
  // With culling off, a tile is drawn whichever way its triangles face the viewer.
  state_table->Enable(nacre::StateTable::kCullFace, false);
  root_->SetStateTable(state_table);

  registry_.Reset(new nacre::ShaderInputRegistry);
  registry_->Include(nacre::ShaderInputRegistry::GetGlobalRegistry());
  // Needs `root_` and `registry_`, and reads the provider's config, so it runs before the worker
  // is started and can call the provider's Init.
  SetupShaderProgram(shader_manager_, registry_);

  const nacre::Matrix<4, float> identity = nacre::Matrix<4, float>::Identity();
  start_from_model_index_ = root_->AddUniform(
      registry_->Create<nacre::Uniform>("uStartFromModelMatrix", identity));
  model_from_start_index_ = root_->AddUniform(
      registry_->Create<nacre::Uniform>("uModelFromStartMatrix", identity));

  sampler_.Reset(new nacre::Sampler);
  // Plain linear filtering reads level 0 only, the one level that AddPartialSphereNodeForTile
  // fills.
  sampler_->SetMinFilter(nacre::Sampler::kLinear);
  sampler_->SetMagFilter(nacre::Sampler::kLinear);
  // Clamping keeps linear filtering at a tile's border from mixing in texels of the opposite edge,
  // which would show as seams between tiles.
  sampler_->SetWrapS(nacre::Sampler::kClampToEdge);
  sampler_->SetWrapT(nacre::Sampler::kClampToEdge);

  // Refused iff an earlier Init started the loop, which takes the post too.
  (void)task_loop_.Start();
  // If the post is refused, the root stays without tiles and neither callback method runs.
  if (task_loop_.PostNow(std::bind(&TiledPanoRenderable::FetchTiles, this)) ==
      lumo::TaskLoop::kInvalidTask) {
    LOG(ERROR) << "Could not post the tile fetching";
  }
}

void TiledPanoRenderable::SetupShaderProgram(
    const nacre::ShaderManagerPtr& shader_manager,
    const nacre::ShaderInputRegistryPtr& registry) {
  GetRegisterAssetsFlag()->CallOnce(
      std::bind(nacre::OnceFlag::CallChecked,
                &TiledPanoRenderableShaders::RegisterAssets));
  // The provider has not been initialised yet: only the tile type is final.
  const std::string suffix =
      GetTileConfig().tile_type == kStereo ? "_stereo" : "";
  // The vertex shader "skyquilt.vp" serves both tile types; only the fragment shader differs,
  // "skyquilt.fp" or "skyquilt_stereo.fp".
  nacre::ShaderSourceComposerPtr vertex(
      new nacre::ZipAssetComposer(kTiledPanoShaderPrefix + ".vp", false));
  nacre::ShaderSourceComposerPtr fragment(new nacre::ZipAssetComposer(
      kTiledPanoShaderPrefix + suffix + ".fp", false));
  root_->SetShaderProgram(shader_manager->CreateShaderProgram(
      "PanoProgram", registry, vertex, fragment));
}

// The new tile comes first, so its fade gets its first step in the same frame.
void TiledPanoRenderable::Update() {
  MaybeCreateNewTile();
  UpdateTileFadingAnimations();
}

void TiledPanoRenderable::SetStartFromModelMatrix(
    const nacre::Matrix<4, float>& start_from_model) {
  root_->SetUniformValue(start_from_model_index_, start_from_model);
  root_->SetUniformValue(model_from_start_index_,
                         nacre::Inverse(start_from_model));
}

// Row-major: with 4 tiles per row, x = 1, y = 2 gives 4 * 2 + 1 = 9. FetchTiles runs down the
// columns, so this is not the order of arrival.
int TiledPanoRenderable::GetTileIndex(const TileCoord& coord) const {
  return GetTileConfig().num_tiles_x * coord.y + coord.x;
}

// Dereferences `tile_provider_`, so it must not be reached once MaybeCreateNewTile has released
// the provider.
const TileConfig& TiledPanoRenderable::GetTileConfig() const {
  return tile_provider_->GetTileConfig();
}

void TiledPanoRenderable::FetchTiles() {
  // The render thread releases the provider as soon as the last tile is in
  // its scene, which may be before this task has returned. So the provider
  // and the loop bounds are read once, here, before any tile is queued;
  // after queueing the last tile the loop touches nothing the render thread
  // frees.
  TileProvider* const provider = tile_provider_.get();
  // On failure nothing is queued, and the callback is not told.
  if (!provider->Init()) {
    LOG(ERROR) << "Could not initialize tile provider, aborting tile fetching";
    return;
  }
  const TileConfig& config = provider->GetTileConfig();
  const int num_tiles_x = config.num_tiles_x;
  const int num_tiles_y = config.num_tiles_y;
  for (int x = 0; x < num_tiles_x; ++x) {
    for (int y = 0; y < num_tiles_y; ++y) {
      Tile tile;
      // A tile that fails is skipped and not retried. It never becomes a child of the root, so the
      // success count is not reached.
      if (!provider->GetTile(TileCoord(x, y), &tile)) {
        LOG(ERROR) << "Could not fetch tile at " << x << " " << y;
        continue;
      }
      // Locked for the push only, after the fetch, so the render thread never waits for a slow
      // GetTile.
      nacre::MutexLock lock(&fetched_tiles_mutex_);
      fetched_tiles_.push_back(std::move(tile));
    }
  }
}

void TiledPanoRenderable::MaybeCreateNewTile() {
  Tile tile;
  {
    // The lock ends with this block, leaving the worker free to queue tiles while the node is
    // built. Once all tiles are in, the queue stays empty and the early return keeps later frames
    // away from the released provider.
    nacre::MutexLock lock(&fetched_tiles_mutex_);
    if (fetched_tiles_.empty()) return;
    tile = std::move(fetched_tiles_.front());
    fetched_tiles_.pop_front();
  }
  // A rejected tile uses up this frame's turn; the next one waits for the next Update.
  if (!FitsTheDriver(tile)) return;
  AddPartialSphereNodeForTile(tile);
  if (root_->GetChildren().size() ==
      static_cast<size_t>(GetTileConfig().GetNumTiles())) {
    LOG(INFO) << "All tiles have been fetched successfully. Number of quads: "
              << num_quads_;
    tile_provider_.reset();
    callback_->onSuccess();
  }
}

bool TiledPanoRenderable::FitsTheDriver(const Tile& tile) {
  // Without a current context (no driver to ask) every tile fits.
  const int limit = nacre::GlContext::GetCurrentMaxTextureSize();
  if (limit <= 0) return true;
  const auto max = static_cast<uint32_t>(limit);
  // An empty image pointer counts as fitting, so a tile with only one image is judged by that one.
  for (const nacre::ImagePtr* image : {&tile.left_image, &tile.right_image}) {
    if (!*image ||
        ((*image)->GetWidth() <= max && (*image)->GetHeight() <= max))
      continue;
    std::ostringstream message;
    message << "Could not show tile at " << tile.coord.x << " " << tile.coord.y
            << ": its image of " << (*image)->GetWidth() << " x "
            << (*image)->GetHeight()
            << " pixels is larger than the driver's largest texture, " << limit
            << " x " << limit << " pixels";
    LOG(ERROR) << message.str();
    // Every oversized tile is logged, but only the first reaches the callback. The flag is set
    // before the call, so a nested Update cannot tell it twice.
    if (!failure_told_) {
      failure_told_ = true;
      callback_->onFailure(message.str());
    }
    return false;
  }
  return true;
}

void TiledPanoRenderable::AddPartialSphereNodeForTile(const Tile& tile) {
  nacre::NodePtr node(new nacre::Node);
  const TileShapeSpec spec = BuildTileShapeSpec(GetTileConfig(), tile.coord);
  // A mesh of 3 by 2 segments adds 6 quads; the total is only logged.
  num_quads_ += static_cast<int>(spec.longitude_segment_count *
                                 spec.latitude_segment_count);
  node->AddShape(nacre::BuildEllipsoidShape(spec));
  const std::string name = TileName(tile.coord);
  node->SetLabel("Ellipsoid_" + name);

  nacre::TexturePtr left(new nacre::Texture);
  left->SetLabel("TexImageLeft " + name);
  left->SetImage(0, tile.left_image);
  left->SetSampler(sampler_);
  node->AddUniform(registry_->Create<nacre::Uniform>("uTextureLeft", left));
  if (tile.tile_type == kStereo) {
    nacre::TexturePtr right(new nacre::Texture);
    right->SetLabel("TexImageRight " + name);
    right->SetImage(0, tile.right_image);
    right->SetSampler(sampler_);
    node->AddUniform(registry_->Create<nacre::Uniform>("uTextureRight", right));
  }
  // The scales go to the shader as uniforms, telling it how much of an edge tile's image holds
  // panorama pixels.
  node->AddUniform(registry_->Create<nacre::Uniform>("uTextureScaleX",
                                                     spec.texture_scale_x));
  node->AddUniform(registry_->Create<nacre::Uniform>("uTextureScaleY",
                                                     spec.texture_scale_y));
  // Done before AddChild, so the tile enters the scene with brightness 0 already set.
  AddTileFadingAnimation(node);
  root_->AddChild(node);
}

void TiledPanoRenderable::AddTileFadingAnimation(const nacre::NodePtr& node) {
  TileFadingAnimation fade;
  fade.brightness_uniform_index =
      node->AddUniform(registry_->Create<nacre::Uniform>("uBrightness", 0.f));
  fade.node = node;
  fade.brightness.StartAnimating(
      EasedAnimation<float>(kTileFadeInDurationSeconds, 0.f, 1.f));
  fading_animations_.push_back(std::move(fade));
}

void TiledPanoRenderable::UpdateTileFadingAnimations() {
  for (auto it = fading_animations_.begin(); it != fading_animations_.end();) {
    it->brightness.UpdateAnimation(GetTimeNow());
    // Written before the check below, so the last value of a finished fade stays on the node after
    // its entry is erased.
    it->node->SetUniformValue(it->brightness_uniform_index,
                              it->brightness.GetValue());
    if (it->brightness.IsAnimating()) {
      ++it;
    } else {
      it = fading_animations_.erase(it);
    }
  }
}

// Maps the tile's share of the image, as fractions from 0 to 1, to angles on the sphere. Tiles
// that overhang the right or bottom edge are cut at 1, and their texture scale shrinks to match.
TiledPanoRenderable::TileShapeSpec TiledPanoRenderable::BuildTileShapeSpec(
    const TileConfig& config, const TileCoord& coord) {
  TileShapeSpec spec;
  spec.vertex_type = nacre::VertexType::kPositionTexCoords;

  const double fx = static_cast<double>(config.tile_width) /
                    static_cast<double>(config.image_width);
  const double u_start = fx * coord.x;
  double u_end = fx * (coord.x + 1);
  // With an image 1000 wide and tiles 400 wide, fx is 0.4. Tile x = 2 starts at 0.8 and would end
  // at 1.2; it is cut to 1.0 and its scale becomes 0.2 / 0.4 = 0.5.
  if (u_end > 1.0) {
    u_end = 1.0;
    spec.texture_scale_x = static_cast<float>((1.0 - u_start) / fx);
  }

  const double fy = static_cast<double>(config.tile_height) /
                    static_cast<double>(config.image_height);
  const double v_start = fy * coord.y;
  double v_end = static_cast<float>(fy * (coord.y + 1));
  if (v_end > 1.0) {
    spec.texture_scale_y = static_cast<float>((1.0 - v_start) / fy);
    v_end = 1.0;
  }

  using Angle = nacre::Angle<float>;
  // Longitude runs from 0 down to -360 degrees as x grows; the tile above spans -288 to -360.
  spec.longitude_start =
      Angle::FromDegrees(static_cast<float>(-360.0 * u_start));
  spec.longitude_end = Angle::FromDegrees(static_cast<float>(-360.0 * u_end));
  // Rows count downwards while latitude grows upwards, so the start comes from `v_end`. With two
  // full rows, row 0 spans 0 to 90 degrees and row 1 spans -90 to 0.
  spec.latitude_start =
      Angle::FromDegrees(static_cast<float>(-180.0 * v_end + 90.0));
  spec.latitude_end =
      Angle::FromDegrees(static_cast<float>(-180.0 * v_start + 90.0));
  spec.longitude_segment_count = GetNumMeshSegmentsForAngularRange(
      spec.longitude_start, spec.longitude_end);
  spec.latitude_segment_count =
      GetNumMeshSegmentsForAngularRange(spec.latitude_start, spec.latitude_end);
  return spec;
}

size_t TiledPanoRenderable::GetNumMeshSegmentsForAngularRange(
    const nacre::Angle<float>& a, const nacre::Angle<float>& b) {
  // Rounds up to keep segments within the limit: 12 degrees / 5 = 2.4 gives 3 segments of 4
  // degrees. The order of `a` and `b` does not matter.
  const float segments =
      std::ceil(std::fabs((a - b).Degrees()) / kMeshResolutionDegrees);
  // A tiling without pixels gives no finite angle: no segments.
  if (!(segments >= 0.f && segments < 1e9f)) return 0;
  // The range check above must come first, as converting NaN or a value too large for size_t is
  // undefined.
  return static_cast<size_t>(segments);
}

}  // namespace vr
