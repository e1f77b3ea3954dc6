// TiledPanoRenderable: shows a panorama as a sphere of tiles in a nacre scene
// graph, fetching the tiles from a TileProvider on a worker thread and adding
// one per frame, each fading in over 0.4 s.
//
//   TiledPanoRenderable pano(shader_manager, std::move(provider));
//   pano.SetCallBack(std::make_unique<MyCallback>());
//   pano.Init();                    // root node built, fetching starts
//   scene->AddChild(pano.GetScene());
//   // Once per frame, on the render thread:
//   pano.Update();                  // adds at most one tile; onSuccess()
//                                   // runs once when all tiles are in
#ifndef PANO_TILED_PANO_RENDERABLE_H_
#define PANO_TILED_PANO_RENDERABLE_H_

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <string>

#include "pano/eased_animation.h"
#include "pano/stereo_renderable.h"
#include "pano/tile.h"
#include "pano/tile_provider.h"
#include "platform/kit/base/clock.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/matrix.h"
#include "platform/nacre/scene/ellipsoid.h"
#include "platform/nacre/scene/node.h"
#include "platform/nacre/scene/sampler.h"
#include "platform/nacre/scene/shader_input_registry.h"
#include "platform/nacre/scene/shader_manager.h"
#include "runtime/task_loop.h"

namespace vr {

// Told when every tile of a panorama is in the scene, or that one cannot
// be shown. Hosts derive from it.
class TiledPanoCallback {
 public:
  // Runs once, on the render thread, inside TiledPanoRenderable::Update.
  virtual void onSuccess() {}
  virtual ~TiledPanoCallback() = default;
  // Runs at most once, on the render thread, inside Update, for the first
  // tile that the driver cannot hold (its image is larger than the largest
  // texture of the GL context current there); `message` names the sizes and
  // the limit. That tile stays out of the scene, so success never comes.
  virtual void onFailure(const std::string& /*message*/) {}
};

// Options of the tiled panorama; there are none yet.
struct TiledPanoOptions {};

// Thread safety: Init, Update, SetCallBack, SetStartFromModelMatrix,
// GetScene and the destructor run on one thread (the render thread) or are
// serialised by the host. The provider's Init and GetTile run on the
// renderable's worker thread; fetched tiles reach the render thread through
// a mutex-guarded queue.
class TiledPanoRenderable : public StereoRenderable {
 public:
  // The piece of sphere of one tile, and the fraction of its tile image
  // along each axis that holds panorama pixels.
  struct TileShapeSpec : nacre::EllipsoidSpec {
    float texture_scale_x = 1.f;
    float texture_scale_y = 1.f;
  };

  static constexpr float kTileFadeInDurationSeconds = 0.4f;
  // The largest angle one mesh segment may span.
  static constexpr float kMeshResolutionDegrees = 5.f;

  // Keeps a reference to `shader_manager`, which must stay alive and point
  // to the manager until Init has returned, and takes `tile_provider`.
  TiledPanoRenderable(const nacre::ShaderManagerPtr& shader_manager,
                      std::unique_ptr<TileProvider> tile_provider);
  // Drops the fetch if it has not started and waits for it if it runs.
  ~TiledPanoRenderable() override;

  // Returns the root node; empty before Init. The host must not add
  // children to it: success is told by counting them.
  const nacre::NodePtr& GetScene() const override { return root_; }
  // Returns the time of the fades; Clock::now() unless a derived class says
  // otherwise.
  virtual lumo::Clock::time_point GetTimeNow() const;

  // Ignores `options`.
  void SetOptions(const TiledPanoOptions& options);
  // Takes `callback` and deletes the previous one. REQUIRES: not empty.
  void SetCallBack(std::unique_ptr<TiledPanoCallback> callback);
  // Builds the root node with its render state and shader program and
  // starts fetching. Called once.
  void Init();
  // Once per frame: moves at most one fetched tile into the scene, then
  // advances the fades. When the last tile is in, logs success, releases
  // the provider and calls onSuccess. A tile whose image is larger than the
  // current GL context's largest texture is left out, logged at error
  // severity and told to onFailure (the first such tile only).
  void Update();
  // Sets the root's "uStartFromModelMatrix" to `start_from_model` and
  // "uModelFromStartMatrix" to its inverse. REQUIRES: Init has run.
  void SetStartFromModelMatrix(const nacre::Matrix<4, float>& start_from_model);
  // Returns num_tiles_x * coord.y + coord.x. REQUIRES: the provider is still
  // held (before success) and has been initialised (a tile has arrived).
  int GetTileIndex(const TileCoord& coord) const;

  // Returns the piece of sphere of tile `coord` under `config`.
  static TileShapeSpec BuildTileShapeSpec(const TileConfig& config,
                                          const TileCoord& coord);
  // Returns the number of segments of at most kMeshResolutionDegrees that
  // span the angle between `a` and `b` (in single precision, so 45 degrees
  // can come out as 45.000004 and give 10).
  static size_t GetNumMeshSegmentsForAngularRange(const nacre::Angle<float>& a,
                                                  const nacre::Angle<float>& b);

 private:
  struct TileFadingAnimation {
    nacre::NodePtr node;
    AnimatedValue<float> brightness{0.f};
    size_t brightness_uniform_index = 0;
  };

  const TileConfig& GetTileConfig() const;
  void SetupShaderProgram(const nacre::ShaderManagerPtr& shader_manager,
                          const nacre::ShaderInputRegistryPtr& registry);
  // The worker's one task: asks the provider for every tile, column by
  // column.
  void FetchTiles();
  void MaybeCreateNewTile();
  // Returns true iff the images of `tile` fit the largest texture of the
  // current GL context; otherwise logs why and tells the callback once.
  bool FitsTheDriver(const Tile& tile);
  void AddPartialSphereNodeForTile(const Tile& tile);
  void AddTileFadingAnimation(const nacre::NodePtr& node);
  void UpdateTileFadingAnimations();

  const nacre::ShaderManagerPtr& shader_manager_;  // Read only by Init.
  nacre::ShaderInputRegistryPtr registry_;
  nacre::SamplerPtr sampler_;
  std::list<TileFadingAnimation> fading_animations_;  // Render thread only.
  std::deque<Tile> fetched_tiles_ GUARDED_BY(fetched_tiles_mutex_);
  nacre::Mutex fetched_tiles_mutex_;
  lumo::TaskLoop task_loop_;
  // Read by the worker only at the start of FetchTiles, before it queues a
  // tile; released by the render thread once every tile is in the scene.
  std::unique_ptr<TileProvider> tile_provider_;
  std::unique_ptr<TiledPanoCallback> callback_;
  nacre::NodePtr root_;
  int num_quads_ = 0;
  bool failure_told_ = false;
  size_t start_from_model_index_ = 0;
  size_t model_from_start_index_ = 0;
};

}  // namespace vr

#endif  // PANO_TILED_PANO_RENDERABLE_H_
