// The example host: the kit's main road, run headless on this machine.
//
//   host                       # generated panorama, embedded endpoint
//   host --pano=my.jpg --output_dir=out
//   host --help
//
// Exit status: 0 on success; otherwise one of the ExitCode values below with
// a message on stderr, or 1 where gflags ends the program (--help, an
// unknown flag).
#include <gflags/gflags.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "display/composite_hmd.h"
#include "examples/host/hmd_presets.h"
#include "examples/host/hmd_report.h"
#include "examples/host/hud_snapshots.h"
#include "examples/host/pano_run.h"
#include "examples/host/panorama_file.h"
#include "examples/host/usage_log.h"
#include "logging/ledgerform.h"
#include "logging/server_logger.h"
#include "platform/kit/image/image_source.h"
#include "platform/kit/info/platform_info.h"
#include "platform/nacre/net/url.h"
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
             "Width in pixels of the generated panorama (even, 2 to 23170; "
             "the height is half of it)");
DEFINE_int32(tile_size, 256,
             "Width and height of the panorama's tiles (1 to 16384)");
DEFINE_double(frame_rate, 60,
              "Frames per second of the headless loop (1 to 1000)");
DEFINE_int32(timeout_seconds, 60,
             "Longest wait for every tile of the panorama to arrive (1 to "
             "86400)");
DEFINE_string(log_url, "",
              "https URL of the usage-log collection endpoint; empty for the "
              "endpoint the host runs on loopback with a certificate it makes");
DEFINE_string(log_ca_bundle, "",
              "With --log_url: PEM file of certificate authorities to trust "
              "for it beside the system's");

namespace host {
namespace {

enum ExitCode : int {
  kOk = 0,
  kBadCommandLine = 2,
  kBadSettings = 3,
  kBadPanorama = 4,  // Missing, unreadable, undecodable, or its tiles are
                     // larger than the driver's largest texture.
  kPanoramaTimedOut = 5,
  kOutputFailed = 6,
  kEndpointFailed = 7,  // Unreachable, refused the upload, or no answer.
};

// Longer than the network manager's own limits, so that its verdict on a
// failed upload comes first.
constexpr std::chrono::seconds kUploadPatience(45);
constexpr char kViewerVendor[] = "Corvala examples";

// Starts the usage log and reports the start of the application to it.
// Returns null with the message printed and `*status` set on failure.
std::unique_ptr<UsageLog> StartUsageLog(int* status) {
  std::cout << "== usage log\n";
  lumo::PlatformInfo::Values identity;
  identity.application_name = "Corvala example host";
  identity.application_package = "org.corvala.examples.host";
  identity.application_version = "1.0";
  lumo::PlatformInfo::SetHostValues(identity);
  UsageLogOptions options;
  options.url = FLAGS_log_url;
  options.ca_bundle = FLAGS_log_ca_bundle;
  options.ca_bundle_output = FLAGS_output_dir + "/endpoint_ca.pem";
  options.viewer = lumo::HmdInfo(kViewerVendor, FLAGS_viewer);
  std::string error;
  EndpointFailure failure;
  std::unique_ptr<UsageLog> usage =
      UsageLog::Start(options, &std::cout, &error, &failure);
  if (!usage) {
    std::cerr << "host: " << error << "\n";
    *status =
        failure == EndpointFailure::kOutput ? kOutputFailed : kEndpointFailed;
    return nullptr;
  }
  usage->Log(vesperlog::VREvent::START_SDK_APPLICATION, nullptr);
  if (const std::string failed = usage->WaitForUploads(kUploadPatience);
      !failed.empty()) {
    std::cerr << "host: usage log: " << failed << "\n";
    *status = kEndpointFailed;
    return nullptr;
  }
  return usage;
}

// Reports how the panorama was viewed and the end of the application, and
// waits for the uploads. Returns false with the message printed on failure.
bool FinishUsageLog(UsageLog* usage, const PanoRunResult& shown,
                    std::chrono::milliseconds run_time) {
  std::cout << "== usage log\n";
  auto view = std::make_shared<vesperlog::VREvent>();
  view->set_duration_ms(shown.time_to_last_tile.count());
  view->mutable_trilobe()->mutable_view()->set_orientation(
      vesperlog::VREvent::Trilobe::View::LANDSCAPE);
  view->mutable_trilobe()->mutable_view()->set_num_panos(1);
  if (shown.run_time.count() > 0) {
    view->mutable_performance_stats()->set_average_fps(
        static_cast<int32_t>(shown.frames * 1000 / shown.run_time.count()));
  }
  usage->Log(vesperlog::VREvent::TRILOBE_VIEW_HMD, view);
  auto stop = std::make_shared<vesperlog::VREvent>();
  stop->set_duration_ms(run_time.count());
  usage->Log(vesperlog::VREvent::STOP_APPLICATION, stop);
  if (const std::string failure = usage->WaitForUploads(kUploadPatience);
      !failure.empty()) {
    std::cerr << "host: usage log: " << failure << "\n";
    return false;
  }
  std::cout << "every usage event was delivered to " << usage->endpoint()
            << "\n";
  return true;
}

// Returns the panorama to show: --pano, or the generated one, which is made
// when it is not there yet. Empty, with `*error` and `*status` set, on
// failure.
std::string PreparePanorama(std::string* error, int* status) {
  if (!FLAGS_pano.empty()) {
    *status = kBadPanorama;
    return CheckReadable(FLAGS_pano, error) ? FLAGS_pano : "";
  }
  std::string path = FLAGS_output_dir + "/generated_pano.jpg";
  if (std::filesystem::exists(path)) {
    if (!gflags::GetCommandLineFlagInfoOrDie("pano_width").is_default) {
      std::cout << "--pano_width is not used: " << path
                << " is there from an earlier run (remove it for a new one)\n";
    }
    return path;
  }
  if (!WriteGeneratedPanorama(path, FLAGS_pano_width, error)) {
    *status = kOutputFailed;
    return "";
  }
  std::cout << "generated " << path << "\n";
  return path;
}

int ShowPanorama(const lumo::CompositeHmd& hmd, PanoRunResult* shown) {
  std::cout << "== panorama\n";
  std::string error;
  PanoRunOptions options;
  int status = kOk;
  options.panorama_path = PreparePanorama(&error, &status);
  if (options.panorama_path.empty()) {
    std::cerr << "host: " << error << "\n";
    return status;
  }
  options.tile_size = FLAGS_tile_size;
  options.frame_rate = FLAGS_frame_rate;
  options.timeout = std::chrono::seconds(FLAGS_timeout_seconds);
  options.progress_in_place = isatty(STDOUT_FILENO) != 0;
  options.hmd = &hmd;
  options.frame_dir = FLAGS_output_dir;
  std::cout << "showing " << options.panorama_path << " in tiles of "
            << options.tile_size << " pixels\n";
  *shown = RunPanorama(options, std::cout);
  if (shown->outcome == PanoRunResult::kShown) return kOk;
  std::cerr << "host: " << shown->error << "\n";
  switch (shown->outcome) {
    case PanoRunResult::kUndecodable:
    case PanoRunResult::kNotShown:
      return kBadPanorama;
    case PanoRunResult::kOutputFailed:
      return kOutputFailed;
    default:
      return kPanoramaTimedOut;
  }
}

// Shows a HUD message about the panorama over the host's window and prints
// the paths of the snapshots. Returns false with the message printed on
// failure.
bool ShowHud(const PanoRunResult& shown) {
  std::cout << "== HUD\n";
  const std::string text =
      "Panorama ready: " + std::to_string(shown.tiles) + " tiles in " +
      std::to_string(shown.time_to_last_tile.count()) + " ms";
  std::vector<std::string> paths;
  std::string error;
  const bool ok = ShowHudMessage(text, FLAGS_output_dir, &paths, &error);
  std::cout << "message \"" << text << "\"\n";
  for (const std::string& path : paths)
    std::cout << "snapshot " << path << "\n";
  if (!ok) std::cerr << "host: " << error << "\n";
  return ok;
}

// The largest panorama side and tile side the host accepts: a generated
// panorama must fit the decoder's pixel limit, and no tile needs to be wider
// than the widest panorama the decoder takes in one row of tiles.
constexpr int kMaxTileSize = 16384;
constexpr double kMinFrameRate = 1;
constexpr double kMaxFrameRate = 1000;
constexpr int kMaxTimeoutSeconds = 24 * 60 * 60;

// The widest even panorama of width x width / 2 pixels that the decoder
// accepts.
int MaxGeneratedPanoramaWidth() {
  const uint64_t max_pixels = vr::ImageSourceOptions().max_pixels;
  auto width = static_cast<uint64_t>(std::sqrt(2.0 * max_pixels));
  while (width * (width / 2) > max_pixels) --width;
  return static_cast<int>(std::min<uint64_t>(width & ~uint64_t{1},
                                             std::numeric_limits<int>::max()));
}

// Returns the value of --`name` as given, for messages.
std::string FlagText(const char* name) {
  std::string text;
  gflags::GetCommandLineOption(name, &text);
  return text;
}

std::string OutOfRange(const char* name, const std::string& range) {
  return "--" + std::string(name) + " must be " + range + ", not " +
         FlagText(name);
}

// Returns the first flag value that is out of range, as a message, or "".
std::string CheckFlags() {
  if (FLAGS_output_dir.empty()) return "--output_dir must name a folder";
  if (FLAGS_settings.empty()) return "--settings must name a file";
  const int max_width = MaxGeneratedPanoramaWidth();
  if (FLAGS_pano_width < 2 || FLAGS_pano_width > max_width ||
      FLAGS_pano_width % 2 != 0) {
    return OutOfRange("pano_width",
                      "an even number from 2 to " + std::to_string(max_width));
  }
  if (FLAGS_tile_size < 1 || FLAGS_tile_size > kMaxTileSize) {
    return OutOfRange("tile_size", "from 1 to " + std::to_string(kMaxTileSize));
  }
  // Written so that NaN fails too.
  if (!(FLAGS_frame_rate >= kMinFrameRate &&
        FLAGS_frame_rate <= kMaxFrameRate)) {
    return OutOfRange("frame_rate", "from 1 to 1000");
  }
  if (FLAGS_timeout_seconds < 1 || FLAGS_timeout_seconds > kMaxTimeoutSeconds) {
    return OutOfRange("timeout_seconds",
                      "from 1 to " + std::to_string(kMaxTimeoutSeconds));
  }
  if (!FLAGS_log_url.empty() &&
      nacre::Url::FromEncoded(FLAGS_log_url).GetScheme() != "https") {
    std::string scheme = FLAGS_log_url.substr(0, FLAGS_log_url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (scheme == "https") {
      return "--log_url is not a valid https URL (look at its host and "
             "port): \"" +
             FLAGS_log_url + "\"";
    }
    return "--log_url must be an https URL, not \"" + FLAGS_log_url + "\"";
  }
  if (FLAGS_log_url.empty() && !FLAGS_log_ca_bundle.empty()) {
    return "--log_ca_bundle goes with --log_url";
  }
  if (std::string error; !FLAGS_log_ca_bundle.empty() &&
                         !CheckReadable(FLAGS_log_ca_bundle, &error)) {
    return "--log_ca_bundle: " + error;
  }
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
  const lumo::CompositeHmd hmd(preset->viewer, preset->phone);
  PrintHmdReport(hmd, std::cout);

  const auto start = std::chrono::steady_clock::now();
  int usage_status = kOk;
  const std::unique_ptr<UsageLog> usage = StartUsageLog(&usage_status);
  if (!usage) return usage_status;
  PanoRunResult shown;
  if (const int status = ShowPanorama(hmd, &shown); status != kOk)
    return status;
  if (!ShowHud(shown)) return kOutputFailed;
  const auto run_time = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (!FinishUsageLog(usage.get(), shown, run_time)) return kEndpointFailed;
  std::cout << "output in " << FLAGS_output_dir << "\n";
  return kOk;
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails with "File too large"
  // instead of ending the host unannounced, so that the failure is reported
  // and the temporary files are removed.
  signal(SIGXFSZ, SIG_IGN);
  gflags::SetUsageMessage(
      "runs the kit's main road headless: display geometry, a tiled "
      "panorama driven frame by frame, usage-log uploads and the HUD.\n"
      "Usage: host [flags]   (--helpshort lists only the host's flags)");
  const std::vector<std::string> arguments = lumo::ParseCommandLine(argc, argv);
  if (!arguments.empty()) {
    std::cerr << "host: unexpected argument \"" << arguments.front()
              << "\" (see --help)\n";
    return host::kBadCommandLine;
  }
  return host::Run();
}
