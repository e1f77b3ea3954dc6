// Speed of the example host's frame loop as the driver draws it (Mesa's
// software renderer in a headless context): one frame of the app runner
// with every tile of a 2048 x 1024 panorama in 256-pixel tiles shown, both
// eyes drawn into the render target of the host's default preset (viewer
// "standard" on phone "compact") and the distortion pass drawn on the
// screen; and the distortion pass alone.
//
// Each iteration ends with glFinish, as a display's buffer swap would wait
// for the frame. The renderer's thread count is reported in the context as
// "llvmpipe_threads" (LP_NUM_THREADS, else the number of processors).
#include <GLES2/gl2.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "benchmark/benchmark.h"
#include "display/composite_hmd.h"
#include "examples/host/headless_session.h"
#include "examples/host/hmd_presets.h"
#include "examples/host/pano_app.h"
#include "pano/image_splitter_tile_provider.h"
#include "pano/tiled_pano_renderable.h"
#include "platform/kit/image/image_source.h"
#include "platform/kit/image/test_images.h"
#include "platform/kit/session/distortion_renderer.h"
#include "platform/nacre/gfx/gpu_profiler.h"
#include "platform/nacre/gfx/test_renderer.h"
#include "runtime/vr_app_runner.h"

namespace host {
namespace {

constexpr int kWidth = 2048;
constexpr int kTile = 256;

// Returns the host's default viewer and phone; aborts the run without.
lumo::CompositeHmd DefaultHmd() {
  std::string error;
  const std::optional<HmdPreset> preset =
      LoadHmdPreset(PANO_BENCH_SETTINGS, "standard", "compact", &error);
  if (!preset) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return lumo::CompositeHmd(preset->viewer, preset->phone);
}

void ReportContext(benchmark::State& state, const lumo::CompositeHmd& hmd) {
  const nacre::Vector<2, int> target = hmd.GetRecommendedRenderTargetSize();
  const nacre::Vector<2, int> screen = hmd.GetWindowBounds().GetSize();
  state.SetLabel("render target " + std::to_string(target[0]) + "x" +
                 std::to_string(target[1]) + ", screen " +
                 std::to_string(screen[0]) + "x" + std::to_string(screen[1]));
}

void BM_HostFrameAllTilesShown(benchmark::State& state) {
  const lumo::CompositeHmd hmd = DefaultHmd();
  auto provider = std::make_unique<vr::ImageSplitterTileProvider>(
      vr::ImageSource::FromBytes(
          vr::testing_images::EncodeJpeg(
              vr::testing_images::MakePattern(kWidth, kWidth / 2, 3), kWidth,
              kWidth / 2, 90),
          vr::ImageSourceOptions()),
      kTile, vr::ImageInputType::kMono);
  auto app = std::make_unique<PanoApp>(std::move(provider));
  const PanoApp* const view = app.get();
  HeadlessSession headless = MakeHeadlessSession(&hmd);
  if (!headless.no_drawing.empty()) {
    state.SkipWithError(headless.no_drawing.c_str());
    return;
  }
  {
    lumo::VrAppRunner runner;
    runner.Init(std::move(headless.session), std::move(app), nullptr);
    // Every tile in and faded in before the timing starts.
    while (!view->success_time()) runner.RenderFrame();
    const auto faded = *view->success_time() + std::chrono::milliseconds(500);
    while (lumo::Clock::now() < faded) runner.RenderFrame();
    glFinish();
    for (auto _ : state) {
      runner.RenderFrame();
      glFinish();
    }
  }
  nacre::GpuProfiler::Get()->SetGraphicsManager(
      nacre::SharedPtr<nacre::GraphicsManager>());
  state.counters["fps"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  ReportContext(state, hmd);
}
BENCHMARK(BM_HostFrameAllTilesShown)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DistortionPass(benchmark::State& state) {
  const lumo::CompositeHmd hmd = DefaultHmd();
  std::string error;
  const nacre::SharedPtr<nacre::Renderer> renderer =
      nacre::testing_gl::MakeHeadlessRenderer(&error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  lumo::OffscreenFramebuffer eyes(renderer,
                                  hmd.GetRecommendedRenderTargetSize());
  const unsigned eye_texture =
      renderer->GetResourceGlId(eyes.GetColorTexture().Get());
  lumo::DistortionRenderer screen(renderer, hmd);
  for (auto _ : state) {
    screen.Draw(eye_texture);
    glFinish();
  }
  ReportContext(state, hmd);
}
BENCHMARK(BM_DistortionPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  const char* threads = std::getenv("LP_NUM_THREADS");
  benchmark::AddCustomContext(
      "llvmpipe_threads",
      threads != nullptr ? threads
                         : std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
                               " (LP_NUM_THREADS unset: one per processor)");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
