// The VR application of the example host: a scene that holds one tiled
// panorama, advanced once per frame, with the trigger and back handlers a
// viewer's buttons reach.
//
//   auto app = std::make_unique<PanoApp>(std::move(provider));
//   PanoApp* view = app.get();  // owned by the runner from here on
//   runner.Init(std::move(session), std::move(app), nullptr);
//   while (!view->back_pressed()) runner.RenderFrame();
//
// The panorama's scene lives behind the implementation, so that this header
// needs none of the scene graph's headers.
//
// Thread safety: the render thread only (the runner calls every operation
// there; its Init runs on the thread that initialises the runner).
#ifndef EXAMPLES_HOST_PANO_APP_H_
#define EXAMPLES_HOST_PANO_APP_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pano/tile_provider.h"
#include "platform/kit/base/clock.h"
#include "platform/kit/session/head_pose.h"
#include "platform/kit/session/vr_app.h"

namespace host {

class PanoApp : public lumo::VrApp {
 public:
  // Shows the tiles of `provider`.
  explicit PanoApp(std::unique_ptr<vr::TileProvider> provider);
  ~PanoApp() override;

  // Builds the scene and starts fetching tiles.
  void Init(lumo::VrSessionImpl* session) override;
  // Advances the panorama by one frame (its Update), draws it for both eyes
  // when the session has a viewer, and counts the frame.
  void Render(lumo::VrSessionImpl* session, const lumo::HeadPose* pose,
              int64_t frame_time) override;
  void AfterRender(lumo::VrSessionImpl* session) override;
  void OnTrigger(lumo::VrSessionImpl* session) override;
  void OnBack(lumo::VrSessionImpl* session) override;

  // The number of frames rendered so far.
  int64_t frames() const { return frames_; }
  // The number of tiles in the scene.
  int tiles_in_scene() const;
  // The number of tiles the last frame drew at full brightness (faded in).
  int tiles_at_full_brightness() const { return tiles_at_full_brightness_; }
  // When Init started fetching.
  lumo::Clock::time_point start_time() const { return start_time_; }
  // When the first tile entered the scene, and in which frame (1 based).
  const std::optional<lumo::Clock::time_point>& first_tile_time() const {
    return first_tile_time_;
  }
  int64_t first_tile_frame() const { return first_tile_frame_; }
  // When the panorama reported success, and in which frame.
  const std::optional<lumo::Clock::time_point>& success_time() const {
    return success_time_;
  }
  int64_t success_frame() const { return success_frame_; }
  // Why the panorama cannot be shown whole (a tile the driver cannot hold),
  // or empty.
  const std::string& failure() const { return failure_; }
  // The frames at whose start trigger presses arrived, in order.
  const std::vector<int64_t>& trigger_frames() const { return trigger_frames_; }
  // The frame at whose start the back press arrived; 0 before it.
  int64_t back_frame() const { return back_frame_; }
  bool back_pressed() const { return back_frame_ != 0; }

 private:
  class SuccessCallback;
  struct Scene;

  void OnPanoSuccess();

  const std::unique_ptr<Scene> scene_;
  lumo::Clock::time_point start_time_{};
  std::optional<lumo::Clock::time_point> first_tile_time_;
  std::optional<lumo::Clock::time_point> success_time_;
  std::string failure_;
  int64_t frames_ = 0;
  int tiles_at_full_brightness_ = 0;
  int64_t first_tile_frame_ = 0;
  int64_t success_frame_ = 0;
  std::vector<int64_t> trigger_frames_;
  int64_t back_frame_ = 0;
};

}  // namespace host

#endif  // EXAMPLES_HOST_PANO_APP_H_
