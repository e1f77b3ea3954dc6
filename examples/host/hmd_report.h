// Prints what the display geometry computed for one viewer on one phone.
//
//   lumo::CompositeHmd hmd(preset.viewer, preset.phone);
//   PrintHmdReport(hmd, std::cout);
//
// Thread safety: reads `hmd` only; `out` belongs to the caller.
#ifndef EXAMPLES_HOST_HMD_REPORT_H_
#define EXAMPLES_HOST_HMD_REPORT_H_

#include <ostream>

#include "display/composite_hmd.h"

namespace host {

// Writes each eye's fields of view (distorted and undistorted, degrees),
// viewports (render target and on-screen, pixels) and eye-from-head offset
// (metres), then the render-target size and the window bounds.
void PrintHmdReport(const lumo::CompositeHmd& hmd, std::ostream& out);

}  // namespace host

#endif  // EXAMPLES_HOST_HMD_REPORT_H_
