// Step four of the example host: the kit's message HUD over a window of the
// host, with PNG snapshots of the window before the message, while it is
// shown and after it has gone.
//
//   std::vector<std::string> paths;
//   std::string error;
//   if (!ShowHudMessage("Panorama ready", "out", &paths, &error)) ...
//
// The toolkit's main run loop keeps virtual time, so the snapshots are taken
// at fixed moments of the message's life whatever the machine's speed.
// Thread safety: the main thread only (the process's initial thread).
#ifndef EXAMPLES_HOST_HUD_SNAPSHOTS_H_
#define EXAMPLES_HOST_HUD_SNAPSHOTS_H_

#include <string>
#include <vector>

namespace host {

// Shows `text` in the HUD above an overlay window filling the main screen
// and writes the snapshots "hud_1_before.png", "hud_2_shown.png" and
// "hud_3_gone.png" into `output_dir`, appending their paths to `*paths`.
// Returns false with `*error` set iff the message was not shown or a file
// could not be written.
bool ShowHudMessage(const std::string& text, const std::string& output_dir,
                    std::vector<std::string>* paths, std::string* error);

}  // namespace host

#endif  // EXAMPLES_HOST_HUD_SNAPSHOTS_H_
