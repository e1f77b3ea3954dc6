/*
 * Runs one panorama through a headless session, a paced frame at a time, and turns what happened
 * into a PanoRunResult. Tiles pass from the image source through a splitter and a watching wrapper
 * into the app; the shared ProviderStatus and the app's getters carry progress back to the frame
 * loop. After each frame the loop reports input, checks for failure, writes images and presses
 * trigger, then back, through the input thread. It ends once the back press has come round through
 * the runner, or when a failure or the deadline breaks it.
 */
#include "examples/host/pano_run.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "examples/host/frame_writer.h"
#include "examples/host/headless_session.h"
#include "examples/host/input_thread.h"
#include "examples/host/pano_app.h"
#include "examples/host/progress_bar.h"
#include "examples/host/watched_tile_provider.h"
#include "pano/image_splitter_tile_provider.h"
#include "pano/tiled_pano_renderable.h"
#include "platform/kit/base/clock.h"
#include "platform/kit/image/image_input_type.h"
#include "platform/kit/image/image_source.h"
#include "platform/nacre/gfx/gpu_profiler.h"
#include "runtime/vr_app_runner.h"

namespace host {
namespace {

// The cast truncates: 16.9 ms is reported as 16 ms.
std::chrono::milliseconds Since(lumo::Clock::time_point start,
                                lumo::Clock::time_point end) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - start);
}

// Writes the pose source's screen image as `name` in `dir` and tells `out`.
// Returns false, with `*error` set, iff the image was not written.
bool WriteFrame(const HeadlessPoseSource& poses, const std::string& dir,
                const std::string& name, std::ostream& out,
                std::string* error) {
  const std::string path = dir + "/" + name;
  if (!WriteFramePng(poses.ReadScreen(), path, error)) return false;
  out << "frame image " << path << "\n";
  return true;
}

}  // namespace

PanoRunResult RunPanorama(const PanoRunOptions& options, std::ostream& out) {
  // Shared with the provider, so the loop can still read the state after the provider has moved
  // into the app.
  auto status = std::make_shared<ProviderStatus>();
  std::unique_ptr<vr::ImageSource> source = vr::ImageSource::FromFile(
      options.panorama_path, vr::ImageSourceOptions());
  // Taken before the move empties `source`; the decoder itself stays at the same address.
  const vr::ImageSource* const decoder = source.get();  // Owned below.
  auto provider = std::make_unique<WatchedTileProvider>(
      std::make_unique<vr::ImageSplitterTileProvider>(
          std::move(source), options.tile_size, vr::ImageInputType::kMono),
      decoder, status);
  auto app = std::make_unique<PanoApp>(std::move(provider));
  // The pointer is good only while the runner lives, so every read through `view` stays inside the
  // runner's block below.
  const PanoApp* const view = app.get();  // Owned by the runner.
  HeadlessSession headless = MakeHeadlessSession(options.hmd);
  // Copied out now because the session is about to be moved into the runner.
  const HeadlessPoseSource* const poses = headless.pose_source;
  // When this is false no images are written, and the back press waits for success alone.
  const bool drawing = options.hmd != nullptr && headless.no_drawing.empty();
  if (!headless.no_drawing.empty())
    out << "frames are not drawn: " << headless.no_drawing << "\n";

  PanoRunResult result;
  {
    // The block ends the progress bar, the input thread and the runner, in that order, before the
    // profiler's graphics manager is cleared below.
    lumo::VrAppRunner runner;
    runner.Init(std::move(headless.session), std::move(app), nullptr);
    InputThread input(&runner);  // Goes before the runner.
    ProgressBar progress(&out, options.progress_in_place);
    // At 60 frames per second the period is about 16.67 ms, held in the clock's own ticks so that
    // the loop can add it exactly.
    const auto frame_period = std::chrono::duration_cast<lumo::Clock::duration>(
        std::chrono::duration<double>(1 / options.frame_rate));
    // Counted from the moment the app started fetching, which its Init records, so the runner's
    // Init has to come first.
    const lumo::Clock::time_point deadline =
        view->start_time() + options.timeout;
    bool trigger_pressed = false, back_pressed = false;
    bool first_frame_written = false, last_frame_written = false;
    size_t triggers_told = 0;
    // Frames are due on a fixed grid, not a period after the last one ended. With a 16 ms period,
    // a first frame that takes 40 ms is followed at once by those due at 16 and 32 ms, and
    // sleeping resumes before the one due at 48 ms.
    for (lumo::Clock::time_point next_frame = lumo::Clock::now();
         !view->back_pressed(); next_frame += frame_period) {
      std::this_thread::sleep_until(next_frame);
      runner.RenderFrame();
      // Several presses can land in one frame; the counter gives each one its own line, once.
      for (; triggers_told < view->trigger_frames().size(); ++triggers_told) {
        progress.Finish();
        out << "trigger arrived as a task at the start of frame "
            << view->trigger_frames()[triggers_told] << "\n";
      }
      if (view->back_pressed()) {
        progress.Finish();
        out << "back arrived as a task at the start of frame "
            << view->back_frame() << "\n";
      }
      // Read once, so that the failed and ready checks below judge the same value.
      const ProviderStatus::State state = status->state();
      if (state == ProviderStatus::State::kFailed) {
        result.outcome = PanoRunResult::kUndecodable;
        const std::string why = status->error();
        result.error = "cannot decode the panorama " + options.panorama_path +
                       (why.empty() ? "" : ": " + why);
        break;
      }
      if (!view->failure().empty()) {
        result.outcome = PanoRunResult::kNotShown;
        result.error = "cannot show the panorama " + options.panorama_path +
                       ": " + view->failure();
        break;
      }
      if (state == ProviderStatus::State::kReady) {
        progress.Show(view->tiles_in_scene(), status->total_tiles());
      }
      // The first tile's time stays set from then on, so the flag is what limits this to a single
      // press.
      if (view->first_tile_time() && !trigger_pressed) {
        input.Press(InputThread::Button::kTrigger);
        trigger_pressed = true;
      }
      // The frames are the first drawn with one tile, and then with every
      // tile, at full brightness.
      const int bright = view->tiles_at_full_brightness();
      const char* frame = nullptr;
      // The two branches exclude each other, so the images come from different frames even if all
      // tiles brighten together. Success is required for the second because three bright tiles out
      // of three in the scene would otherwise match while more are still to come.
      if (drawing && !first_frame_written && bright > 0) {
        frame = "frame_first_tile.png";
        first_frame_written = true;
      } else if (drawing && first_frame_written && !last_frame_written &&
                 view->success_time() && bright == view->tiles_in_scene()) {
        frame = "frame_all_tiles.png";
        last_frame_written = true;
      }
      if (frame != nullptr) {
        progress.Finish();
        // The screen still holds the frame rendered in this pass, so the image has to be written
        // before the next RenderFrame.
        if (!WriteFrame(*poses, options.frame_dir, frame, out, &result.error)) {
          result.outcome = PanoRunResult::kOutputFailed;
          break;
        }
      }
      // This only asks for back; the loop goes on rendering until a later frame delivers it.
      if (view->success_time() && !back_pressed &&
          (!drawing || last_frame_written)) {
        progress.Finish();
        input.Press(InputThread::Button::kBack);
        back_pressed = true;
      }
      // Once back has been pressed the deadline no longer counts. The outcome is left at its
      // default, kTimedOut.
      if (!back_pressed && lumo::Clock::now() > deadline) {
        progress.Finish();
        result.error = "the panorama did not arrive within " +
                       std::to_string(options.timeout.count()) + " ms (" +
                       std::to_string(view->tiles_in_scene()) + " of " +
                       std::to_string(status->total_tiles()) + " tiles)";
        break;
      }
    }
    progress.Finish();
    result.run_time = Since(view->start_time(), lumo::Clock::now());
    // The default outcome is kTimedOut, so a loop that ended normally needs this line to count as
    // shown.
    if (view->back_pressed()) result.outcome = PanoRunResult::kShown;
    result.frames = view->frames();
    result.tiles = view->tiles_in_scene();
    // Without a first tile the optional is empty and the time stays at 0 ms; the same goes for the
    // last tile below.
    if (view->first_tile_time()) {
      result.time_to_first_tile =
          Since(view->start_time(), *view->first_tile_time());
    }
    if (view->success_time()) {
      result.time_to_last_tile =
          Since(view->start_time(), *view->success_time());
    }
    if (result.outcome == PanoRunResult::kShown) {
      out << "frames " << result.frames << " (" << poses->submitted_frames()
          << " submitted), tiles " << result.tiles << "\n"
          << "first tile after " << result.time_to_first_tile.count()
          << " ms (frame " << view->first_tile_frame() << "), last tile after "
          << result.time_to_last_tile.count() << " ms (frame "
          << view->success_frame() << ")\n";
    }
  }
  // The runner handed the profiler the session's graphics manager.
  nacre::GpuProfiler::Get()->SetGraphicsManager(
      nacre::SharedPtr<nacre::GraphicsManager>());
  return result;
}

}  // namespace host
