// The example host: the kit's main road, run headless on this machine.
//
//   host                       # generated panorama, embedded endpoint
//   host --pano=my.jpg --output_dir=out
//   host --help
//
// Exit status: 0 on success, otherwise one of the ExitCode values below with
// a message on stderr.
#include <gflags/gflags.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "display/composite_hmd.h"
#include "examples/host/hmd_presets.h"
#include "examples/host/hmd_report.h"
#include "examples/host/pano_run.h"
#include "examples/host/panorama_file.h"
#include "runtime/command_line.h"

DEFINE_string(settings, HOST_DEFAULT_SETTINGS,
              "Settings file with the viewer and phone presets");
DEFINE_string(viewer, "standard", "Viewer preset of the settings file");
DEFINE_string(phone, "compact", "Phone preset of the settings file");
DEFINE_string(output_dir, "host_output",
              "Folder for the host's output: the generated panorama and the "
              "snapshots; made when missing");
DEFINE_string(pano, "",
              "Mono equirectangular JPEG panorama to show; empty for the one "
              "the host generates in --output_dir at first run");
DEFINE_int32(pano_width, 2048,
             "Width in pixels of the generated panorama (even; the height is "
             "half of it)");
DEFINE_int32(tile_size, 256, "Width and height of the panorama's tiles");
DEFINE_double(frame_rate, 60, "Frames per second of the headless loop");
DEFINE_int32(timeout_seconds, 60,
             "Longest wait for every tile of the panorama to arrive");

namespace host {
namespace {

enum ExitCode : int {
  kOk = 0,
  kBadCommandLine = 2,
  kBadSettings = 3,
  kBadPanorama = 4,  // Missing, unreadable or undecodable.
  kPanoramaTimedOut = 5,
  kOutputFailed = 6,
};

// Returns the panorama to show: --pano, or the generated one, which is made
// when it is not there yet. Empty, with `*error` set, on failure.
std::string PreparePanorama(std::string* error) {
  if (!FLAGS_pano.empty()) {
    return CheckReadable(FLAGS_pano, error) ? FLAGS_pano : "";
  }
  std::string path = FLAGS_output_dir + "/generated_pano.jpg";
  if (std::filesystem::exists(path)) return path;
  if (!WriteGeneratedPanorama(path, FLAGS_pano_width, error)) return "";
  std::cout << "generated " << path << "\n";
  return path;
}

int ShowPanorama() {
  std::cout << "== panorama\n";
  std::string error;
  PanoRunOptions options;
  options.panorama_path = PreparePanorama(&error);
  if (options.panorama_path.empty()) {
    std::cerr << "host: " << error << "\n";
    return kBadPanorama;
  }
  options.tile_size = FLAGS_tile_size;
  options.frame_rate = FLAGS_frame_rate;
  options.timeout = std::chrono::seconds(FLAGS_timeout_seconds);
  options.progress_in_place = isatty(STDOUT_FILENO) != 0;
  std::cout << "showing " << options.panorama_path << " in tiles of "
            << options.tile_size << " pixels\n";
  const PanoRunResult result = RunPanorama(options, std::cout);
  switch (result.outcome) {
    case PanoRunResult::kShown:
      return kOk;
    case PanoRunResult::kUndecodable:
      std::cerr << "host: " << result.error << "\n";
      return kBadPanorama;
    case PanoRunResult::kTimedOut:
      break;
  }
  std::cerr << "host: " << result.error << "\n";
  return kPanoramaTimedOut;
}

// Returns the first flag value that is out of range, as a message, or "".
std::string CheckFlags() {
  if (FLAGS_tile_size < 1) return "--tile_size must be positive";
  if (FLAGS_frame_rate <= 0) return "--frame_rate must be positive";
  if (FLAGS_timeout_seconds < 1) return "--timeout_seconds must be positive";
  return "";
}

int Run() {
  if (const std::string bad = CheckFlags(); !bad.empty()) {
    std::cerr << "host: " << bad << "\n";
    return kBadCommandLine;
  }
  std::error_code made;
  std::filesystem::create_directories(FLAGS_output_dir, made);
  if (made) {
    std::cerr << "host: cannot make the output folder " << FLAGS_output_dir
              << ": " << made.message() << "\n";
    return kOutputFailed;
  }

  std::string error;
  const std::optional<HmdPreset> preset =
      LoadHmdPreset(FLAGS_settings, FLAGS_viewer, FLAGS_phone, &error);
  if (!preset) {
    std::cerr << "host: " << error << "\n";
    return kBadSettings;
  }
  std::cout << "== display geometry: viewer \"" << FLAGS_viewer
            << "\" on phone \"" << FLAGS_phone << "\"\n";
  PrintHmdReport(lumo::CompositeHmd(preset->viewer, preset->phone), std::cout);
  return ShowPanorama();
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  gflags::SetUsageMessage(
      "runs the kit's main road headless: display geometry, a tiled "
      "panorama driven frame by frame, usage-log uploads and the HUD.\n"
      "Usage: host [flags]");
  const std::vector<std::string> arguments = lumo::ParseCommandLine(argc, argv);
  if (!arguments.empty()) {
    std::cerr << "host: unexpected argument \"" << arguments.front()
              << "\" (see --help)\n";
    return host::kBadCommandLine;
  }
  return host::Run();
}
