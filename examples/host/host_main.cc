// The example host: the kit's main road, run headless on this machine.
//
//   host                       # generated panorama, embedded endpoint
//   host --pano=my.jpg --output_dir=out
//   host --help
//
// Exit status: 0 on success, otherwise one of the ExitCode values below with
// a message on stderr.
#include <gflags/gflags.h>

#include <iostream>
#include <string>
#include <vector>

#include "display/composite_hmd.h"
#include "examples/host/hmd_presets.h"
#include "examples/host/hmd_report.h"
#include "runtime/command_line.h"

DEFINE_string(settings, HOST_DEFAULT_SETTINGS,
              "Settings file with the viewer and phone presets");
DEFINE_string(viewer, "standard", "Viewer preset of the settings file");
DEFINE_string(phone, "compact", "Phone preset of the settings file");

namespace host {
namespace {

enum ExitCode : int {
  kOk = 0,
  kBadCommandLine = 2,
  kBadSettings = 3,
};

int Run() {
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
  return kOk;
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
