/*
 * Formats a headset's display geometry as rows of text, first a block for each eye, then the
 * render target and the window. Each helper writes one row, its title padded to 22 columns so that
 * the values line up. The helpers leave their formatting set on the stream, so PrintHmdReport
 * saves the caller's flags and precision first and restores them last.
 */
#include "examples/host/hmd_report.h"

#include <iomanip>

#include "platform/nacre/math/field_of_view.h"
#include "platform/nacre/math/matrix.h"
#include "platform/nacre/math/range.h"

namespace host {
namespace {

void PrintFov(const char* title, const nacre::FieldOfView<float>& fov,
              std::ostream& out) {
  out << "  " << std::left << std::setw(22) << title << std::right << std::fixed
      << std::setprecision(2) << "left " << fov.GetLeft().Degrees()
      << "  right " << fov.GetRight().Degrees() << "  bottom "
      << fov.GetBottom().Degrees() << "  top " << fov.GetTop().Degrees()
      << " (degrees)\n";
}

void PrintViewport(const char* title, const nacre::Range<2, int>& bounds,
                   std::ostream& out) {
  const auto& min = bounds.GetMinPoint();
  const auto& max = bounds.GetMaxPoint();
  const auto size = bounds.GetSize();
  out << "  " << std::left << std::setw(22) << title << std::right << "x "
      << min[0] << ".." << max[0] << "  y " << min[1] << ".." << max[1] << " ("
      << size[0] << " x " << size[1] << " pixels)\n";
}

}  // namespace

void PrintHmdReport(const lumo::CompositeHmd& hmd, std::ostream& out) {
  // Width lapses after one item, but flags and precision stay set until changed, so these two need
  // saving.
  const std::ios_base::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  for (const lumo::EyeType eye : {lumo::kLeftEye, lumo::kRightEye}) {
    out << (eye == lumo::kLeftEye ? "left eye\n" : "right eye\n");
    PrintFov("field of view", hmd.GetEyeFov(eye), out);
    PrintFov("undistorted fov", hmd.GetEyeNonDistortedFov(eye), out);
    PrintViewport("viewport", hmd.GetEyeViewportBounds(eye), out);
    PrintViewport("undistorted viewport",
                  hmd.GetEyeNonDistortedViewportBounds(eye), out);
    const nacre::Matrix<4, float> eye_from_head = hmd.GetEyeFromHeadMatrix(eye);
    // std::fixed still holds from PrintFov, so 0.032 prints as +0.0320. The plus sign must be
    // switched off again here, or the next eye's angles and pixel counts would carry it too.
    out << "  " << std::left << std::setw(22) << "eye from head" << std::right
        << std::showpos << std::setprecision(4) << "x " << eye_from_head(0, 3)
        << "  y " << eye_from_head(1, 3) << "  z " << eye_from_head(2, 3)
        << std::noshowpos << " (metres)\n";
  }
  const nacre::Vector<2, int> target = hmd.GetRecommendedRenderTargetSize();
  out << "render target " << target[0] << " x " << target[1] << " pixels\n";
  const auto window = hmd.GetWindowBounds().GetSize();
  out << "window " << window[0] << " x " << window[1] << " pixels\n";
  out.flags(flags);
  out.precision(precision);
}

}  // namespace host
