// Step two of the example host: the kit's app runner drives a headless
// session whose application shows a tiled panorama, frame by frame, until
// every tile is in the scene; a trigger press arrives once the first tile is
// in, a back press once all are, and back ends the run.
//
//   PanoRunOptions options;
//   options.panorama_path = "pano.jpg";
//   PanoRunResult result = RunPanorama(options, std::cout);
//   if (result.outcome != PanoRunResult::kShown) ... result.error ...
//
// Thread safety: runs on the calling thread, which becomes the render thread.
#ifndef EXAMPLES_HOST_PANO_RUN_H_
#define EXAMPLES_HOST_PANO_RUN_H_

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "display/composite_hmd.h"

namespace host {

struct PanoRunOptions {
  // A mono equirectangular JPEG (or PNG) panorama.
  std::string panorama_path;
  // Width and height of the tiles, in pixels; positive.
  int tile_size = 256;
  // Frames per second the headless loop aims at; positive.
  double frame_rate = 60;
  // Longest wait for every tile to arrive.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  // Whether the progress bar is redrawn in place (on a terminal).
  bool progress_in_place = false;
  // The viewer and screen to draw the frames for; null: nothing is drawn.
  const lumo::CompositeHmd* hmd = nullptr;
  // With `hmd`: the folder for the screen images frame_first_tile.png (the
  // first frame drawn with a tile at full brightness) and
  // frame_all_tiles.png (the first with every tile so); back is pressed only
  // after the second. A frame that cannot be written ends the run.
  std::string frame_dir;
};

struct PanoRunResult {
  enum Outcome {
    kShown,         // Every tile arrived and back ended the run.
    kUndecodable,   // The panorama could not be decoded.
    kNotShown,      // The driver cannot hold one of its tiles.
    kTimedOut,      // Not every tile arrived within the timeout.
    kOutputFailed,  // A frame image could not be written.
  };
  Outcome outcome = kTimedOut;
  std::string error;  // What went wrong, for any outcome but kShown.
  int64_t frames = 0;
  int tiles = 0;
  std::chrono::milliseconds time_to_first_tile{0};
  std::chrono::milliseconds time_to_last_tile{0};
  // From the start of fetching to the end of the last frame.
  std::chrono::milliseconds run_time{0};
};

// Shows the panorama of `options`, writing the progress bar, the input that
// arrives, the paths of the frame images and a summary (frames, times to the
// first and the last tile) to `out`.
PanoRunResult RunPanorama(const PanoRunOptions& options, std::ostream& out);

}  // namespace host

#endif  // EXAMPLES_HOST_PANO_RUN_H_
