#include "examples/host/pano_app.h"

#include <utility>

#include "pano/tiled_pano_renderable.h"
#include "platform/kit/session/stereo_view.h"
#include "platform/kit/session/vr_session_impl.h"
#include "platform/nacre/math/transform_utils.h"
#include "platform/nacre/scene/node.h"
#include "platform/nacre/scene/shader_manager.h"

namespace host {

// The scene's root holds the panorama's root as its one child.
struct PanoApp::Scene {
  explicit Scene(std::unique_ptr<vr::TileProvider> provider)
      : shader_manager(new nacre::ShaderManager),
        pano(shader_manager, std::move(provider)) {}

  const nacre::ShaderManagerPtr shader_manager;  // Before `pano`, which
                                                 // refers to it.
  vr::TiledPanoRenderable pano;
  nacre::NodePtr root;
  std::unique_ptr<lumo::StereoSceneView> view;  // When the session draws.
};

namespace {

// The panorama sphere's radius, metres: far enough that the eyes' offsets
// give no visible parallax.
constexpr float kSphereRadiusMeters = 50.f;

}  // namespace

class PanoApp::SuccessCallback : public vr::TiledPanoCallback {
 public:
  explicit SuccessCallback(PanoApp* app) : app_(app) {}
  void onSuccess() override { app_->OnPanoSuccess(); }
  void onFailure(const std::string& message) override {
    app_->failure_ = message;
  }

 private:
  PanoApp* const app_;
};

PanoApp::PanoApp(std::unique_ptr<vr::TileProvider> provider)
    : scene_(std::make_unique<Scene>(std::move(provider))) {}

PanoApp::~PanoApp() = default;

void PanoApp::Init(lumo::VrSessionImpl* session) {
  scene_->pano.SetCallBack(std::make_unique<SuccessCallback>(this));
  start_time_ = lumo::Clock::now();
  scene_->pano.Init();
  scene_->root.Reset(new nacre::Node);
  scene_->root->SetLabel("HostScene");
  scene_->root->AddChild(scene_->pano.GetScene());
  if (session->GetCompositeHmd() != nullptr) {
    // The sphere is built with diameter 1.
    const float scale = 2.f * kSphereRadiusMeters;
    scene_->pano.SetStartFromModelMatrix(
        nacre::ScaleMatrixH(nacre::Vector<3, float>(scale, scale, scale)));
    scene_->view = std::make_unique<lumo::StereoSceneView>(scene_->root);
  }
}

void PanoApp::Render(lumo::VrSessionImpl* session, const lumo::HeadPose* pose,
                     int64_t /*frame_time*/) {
  ++frames_;
  scene_->pano.Update();
  // The brightness each tile is drawn with in this frame, as Update set it.
  tiles_at_full_brightness_ = 0;
  if (const nacre::NodePtr& tiles = scene_->pano.GetScene(); tiles.Get()) {
    for (const nacre::NodePtr& tile : tiles->GetChildren()) {
      const nacre::Uniform* uniform = tile->FindUniform("uBrightness");
      const float* brightness =
          uniform == nullptr ? nullptr : uniform->GetValue<float>();
      if (brightness == nullptr || *brightness >= 1.f)
        ++tiles_at_full_brightness_;
    }
  }
  if (scene_->view) {
    scene_->view->Draw(session->GetRenderer(), *session->GetCompositeHmd(),
                       *pose);
  }
  if (!first_tile_time_ && tiles_in_scene() > 0) {
    first_tile_time_ = lumo::Clock::now();
    first_tile_frame_ = frames_;
  }
}

void PanoApp::AfterRender(lumo::VrSessionImpl* /*session*/) {}

// Input tasks run in the dispatch at the start of a frame, before Render
// counts it.
void PanoApp::OnTrigger(lumo::VrSessionImpl* /*session*/) {
  trigger_frames_.push_back(frames_ + 1);
}

void PanoApp::OnBack(lumo::VrSessionImpl* /*session*/) {
  back_frame_ = frames_ + 1;
}

int PanoApp::tiles_in_scene() const {
  const nacre::NodePtr& root = scene_->pano.GetScene();
  return root.Get() == nullptr ? 0
                               : static_cast<int>(root->GetChildren().size());
}

void PanoApp::OnPanoSuccess() {
  success_time_ = lumo::Clock::now();
  success_frame_ = frames_;
}

}  // namespace host
