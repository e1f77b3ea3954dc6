// Viewer and phone presets of the example host, read from a small settings
// file of sections and "key = value" lines:
//
//   [viewer standard]
//   inter_lens_distance = 0.064
//   ...
//   [phone compact]
//   size_pixels = 1920 1080
//   ...
//
//   std::string error;
//   std::optional<HmdPreset> preset =
//       LoadHmdPreset("hmd_presets.ini", "standard", "compact", &error);
//   if (!preset) std::cerr << error << "\n";  // "hmd_presets.ini:12: ..."
//
// "#" starts a comment. Every key of a section must be given, and no other.
// Thread safety: pure functions.
#ifndef EXAMPLES_HOST_HMD_PRESETS_H_
#define EXAMPLES_HOST_HMD_PRESETS_H_

#include <istream>
#include <optional>
#include <string>

#include "platform/kit/hmd/display_metrics.h"
#include "platform/kit/hmd/head_mount_metrics.h"

namespace host {

// One viewer and one phone, as the display geometry takes them.
struct HmdPreset {
  lumo::HeadMountMetrics viewer;
  lumo::DisplayMetrics phone;
};

// Reads the section "[viewer <viewer_name>]" and the section
// "[phone <phone_name>]" of the settings text `in`. Returns nullopt and sets
// `*error` to "<source_name>:<line>: <what>" (or "<source_name>: <what>" when
// no line is to blame) iff the text is malformed, a preset is missing, a
// preset lacks a key, has an unknown one or a value that does not parse or
// lies outside its range, or iff the pair's display geometry means nothing:
// a lens that folds back within its widest field of view (blamed on
// "distortion"), or a field of view, viewport or render target that comes
// out empty (blamed on the viewer's section header, since the pair as a
// whole is at fault).
std::optional<HmdPreset> ParseHmdPreset(std::istream& in,
                                        const std::string& source_name,
                                        const std::string& viewer_name,
                                        const std::string& phone_name,
                                        std::string* error);

// As ParseHmdPreset, over the file at `path`; a path that is not a regular
// file that can be read is an error too ("cannot read <path>: <why>").
std::optional<HmdPreset> LoadHmdPreset(const std::string& path,
                                       const std::string& viewer_name,
                                       const std::string& phone_name,
                                       std::string* error);

}  // namespace host

#endif  // EXAMPLES_HOST_HMD_PRESETS_H_
