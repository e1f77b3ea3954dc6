// The optics of a head-mounted viewer: where its lenses sit, how far the
// virtual eye is from the screen, how wide each lens can see, how each colour
// channel is distorted and how each eye's image is turned on the screen.
//
//   auto lens = std::make_shared<PolynomialRadialDistortion>(0.441f, 0.156f);
//   const nacre::Angle<float> side = nacre::Angle<float>::FromDegrees(40.f);
//   const nacre::FieldOfView<float> fov(side, side, side, side);
//   HeadMountMetrics viewer(0.064f, 0.035f, 0.042f, 0.032f,
//                           HeadMountMetrics::kBottom, {fov, fov}, {0, 0},
//                           {lens, lens, lens});
//
// Copies share the distortion objects (shared ownership), so a copy keeps
// them alive. Thread safety: immutable value; may be read from any thread at
// once, as may the shared distortions.
#ifndef PLATFORM_KIT_HMD_HEAD_MOUNT_METRICS_H_
#define PLATFORM_KIT_HMD_HEAD_MOUNT_METRICS_H_

#include <array>
#include <memory>
#include <utility>

#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/math/field_of_view.h"

namespace lumo {

// The eyes; indexes per-eye tables.
enum EyeType : int { kLeftEye = 0, kRightEye = 1 };

class HeadMountMetrics {
 public:
  // How an eye's image is turned on the screen: bits 0 and 1 give the number
  // of counter-clockwise quarter turns (0 to 3), bit 2 a mirror in x, applied
  // before the turn. Values 0 to 7 occur.
  using EyeOrientation = int;
  static constexpr EyeOrientation kQuarterTurnsMask = 3;
  static constexpr EyeOrientation kMirrorXBit = 4;

  // Where the lenses sit vertically: measured up from the tray at the bottom
  // of the screen, at the screen's middle height, or down from the top edge.
  enum VerticalAlignment : int { kBottom = 0, kCenter = 1, kTop = 2 };

  using Distortions =
      std::array<std::shared_ptr<const ColorChannelDistortion>, 3>;

  // Distances are in metres. `eye_max_fov` and `eye_orientation` are indexed
  // by EyeType, `distortions` by RgbColorChannel; every distortion must be
  // set (CHECK).
  HeadMountMetrics(float inter_lens_distance, float tray_to_lens_distance,
                   float virtual_eye_to_screen_distance,
                   float screen_center_to_lens_distance,
                   VerticalAlignment vertical_alignment,
                   const std::array<nacre::FieldOfView<float>, 2>& eye_max_fov,
                   const std::array<EyeOrientation, 2>& eye_orientation,
                   Distortions distortions)
      : inter_lens_distance_(inter_lens_distance),
        tray_to_lens_distance_(tray_to_lens_distance),
        virtual_eye_to_screen_distance_(virtual_eye_to_screen_distance),
        screen_center_to_lens_distance_(screen_center_to_lens_distance),
        vertical_alignment_(vertical_alignment),
        eye_max_fov_(eye_max_fov),
        eye_orientation_(eye_orientation),
        distortions_(std::move(distortions)) {
    for (const auto& distortion : distortions_) CHECK(distortion != nullptr);
  }

  // Returns the distance between the two lens centres.
  float GetInterLensDistance() const { return inter_lens_distance_; }
  // Returns the distance from the phone tray to the lens centres.
  float GetTrayToLensDistance() const { return tray_to_lens_distance_; }
  // Returns the distance from the virtual eye to the screen.
  float GetVirtualEyeToScreenDistance() const {
    return virtual_eye_to_screen_distance_;
  }
  // Returns the horizontal distance from the screen's centre line to each
  // lens centre.
  float GetScreenCenterToLensDistance() const {
    return screen_center_to_lens_distance_;
  }
  VerticalAlignment GetVerticalAlignment() const { return vertical_alignment_; }
  // Returns the widest field of view of `eye`'s lens, in the eye's frame.
  const nacre::FieldOfView<float>& GetEyeMaxFov(EyeType eye) const {
    return eye_max_fov_[eye];
  }
  EyeOrientation GetEyeOrientation(EyeType eye) const {
    return eye_orientation_[eye];
  }
  const ColorChannelDistortion& GetColorChannelDistortion(
      RgbColorChannel channel) const {
    return *distortions_[channel];
  }

 private:
  float inter_lens_distance_;
  float tray_to_lens_distance_;
  float virtual_eye_to_screen_distance_;
  float screen_center_to_lens_distance_;
  VerticalAlignment vertical_alignment_;
  std::array<nacre::FieldOfView<float>, 2> eye_max_fov_;
  std::array<EyeOrientation, 2> eye_orientation_;
  Distortions distortions_;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_HMD_HEAD_MOUNT_METRICS_H_
