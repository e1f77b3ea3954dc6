// Fuzzes the example host's settings reader with any text. A text is either
// refused with a message that says where, or gives presets from which the
// display geometry (with a render target of at least a pixel) and its report
// are computed; under the sanitizers no value that the reader accepts may
// lead to undefined behaviour there (an out-of-range float-to-int
// conversion, an int overflow).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "display/composite_hmd.h"
#include "examples/host/hmd_presets.h"
#include "examples/host/hmd_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  const std::optional<host::HmdPreset> preset =
      host::ParseHmdPreset(in, "fuzz", "standard", "compact", &error);
  if (!preset) {
    // Every refusal names the source.
    if (error.rfind("fuzz", 0) != 0) std::abort();
    return 0;
  }
  const lumo::CompositeHmd hmd(preset->viewer, preset->phone);
  // An accepted preset draws something: a render target of at least a pixel.
  const nacre::Vector<2, int> target = hmd.GetRecommendedRenderTargetSize();
  if (target[0] <= 0 || target[1] <= 0) std::abort();
  std::ostringstream report;
  host::PrintHmdReport(hmd, report);
  return 0;
}
