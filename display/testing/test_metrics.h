// Viewer and screen metrics, and a field-of-view matcher, for the
// display-geometry tests.
#ifndef DISPLAY_TESTING_TEST_METRICS_H_
#define DISPLAY_TESTING_TEST_METRICS_H_

#include <array>
#include <cmath>
#include <memory>

#include "gtest/gtest.h"
#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/kit/hmd/display_metrics.h"
#include "platform/kit/hmd/head_mount_metrics.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/field_of_view.h"
#include "platform/nacre/math/vector.h"

namespace lumo {
namespace display_testing {

inline nacre::FieldOfView<float> FovDegrees(float left, float right,
                                            float bottom, float top) {
  using A = nacre::Angle<float>;
  return nacre::FieldOfView<float>(A::FromDegrees(left), A::FromDegrees(right),
                                   A::FromDegrees(bottom), A::FromDegrees(top));
}

// Expects each side of `got` within `tolerance` radians of `want`'s.
inline void ExpectFovNear(const nacre::FieldOfView<float>& got,
                          const nacre::FieldOfView<float>& want,
                          float tolerance) {
  EXPECT_NEAR(got.GetLeft().Radians(), want.GetLeft().Radians(), tolerance);
  EXPECT_NEAR(got.GetRight().Radians(), want.GetRight().Radians(), tolerance);
  EXPECT_NEAR(got.GetBottom().Radians(), want.GetBottom().Radians(), tolerance);
  EXPECT_NEAR(got.GetTop().Radians(), want.GetTop().Radians(), tolerance);
}

// A viewer description with every field defaulted to a common phone viewer
// with lenses that do not distort and see wider than any screen half.
struct Viewer {
  float inter_lens_distance = 0.064f;
  float tray_to_lens_distance = 0.035f;
  float virtual_eye_to_screen_distance = 0.042f;
  float screen_center_to_lens_distance = 0.032f;
  HeadMountMetrics::VerticalAlignment alignment = HeadMountMetrics::kBottom;
  std::array<nacre::FieldOfView<float>, 2> max_fov = {
      FovDegrees(80, 80, 80, 80), FovDegrees(80, 80, 80, 80)};
  std::array<HeadMountMetrics::EyeOrientation, 2> orientation = {0, 0};
  HeadMountMetrics::Distortions distortions = {
      std::make_shared<IdentityDistortion>(),
      std::make_shared<IdentityDistortion>(),
      std::make_shared<IdentityDistortion>()};

  HeadMountMetrics Build() const {
    return HeadMountMetrics(inter_lens_distance, tray_to_lens_distance,
                            virtual_eye_to_screen_distance,
                            screen_center_to_lens_distance, alignment, max_fov,
                            orientation, distortions);
  }
};

// A 5.5-inch 1920x1080 phone screen in landscape with a 3 mm border.
inline DisplayMetrics Phone55() {
  const float diagonal_meters = 5.5f * 0.0254f;
  const float pixel = diagonal_meters / std::hypot(1920.f, 1080.f);
  return DisplayMetrics(nacre::Vector<2, int>(1920, 1080),
                        nacre::Vector<2, float>(pixel, pixel), 0.003f);
}

}  // namespace display_testing
}  // namespace lumo

#endif  // DISPLAY_TESTING_TEST_METRICS_H_
