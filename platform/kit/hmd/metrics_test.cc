/*
 * Checks that the viewer and screen descriptions return the values they were built from, and that
 * derived sizes are right. The viewer tests also cover ownership: copies share the distortion
 * objects and keep them alive, and a missing distortion ends the process at construction.
 */
#include <memory>

#include "gtest/gtest.h"
#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/kit/hmd/display_metrics.h"
#include "platform/kit/hmd/head_mount_metrics.h"
#include "platform/nacre/base/logging.h"

namespace lumo {
namespace {

using nacre::Angle;
using nacre::FieldOfView;

// Takes whole or fractional degrees in the order left, right, bottom, top.
FieldOfView<float> Fov(float left, float right, float bottom, float top) {
  return FieldOfView<float>(
      Angle<float>::FromDegrees(left), Angle<float>::FromDegrees(right),
      Angle<float>::FromDegrees(bottom), Angle<float>::FromDegrees(top));
}

TEST(HeadMountMetrics, ReadsBackWhatItWasBuiltWith) {
  auto red = std::make_shared<PolynomialRadialDistortion>(0.1f, 0.f);
  auto green = std::make_shared<PolynomialRadialDistortion>(0.2f, 0.f);
  auto blue = std::make_shared<IdentityDistortion>();
  // The two eyes get mirrored fields and different orientations, so swapped indexes would show.
  // Orientation 1 is one quarter turn; 6 = 4 + 2 is a mirror in x followed by two quarter turns.
  const HeadMountMetrics m(
      0.064f, 0.035f, 0.042f, 0.031f, HeadMountMetrics::kTop,
      {Fov(40, 35, 30, 45), Fov(35, 40, 30, 45)}, {1, 6}, {red, green, blue});
  EXPECT_EQ(m.GetInterLensDistance(), 0.064f);
  EXPECT_EQ(m.GetTrayToLensDistance(), 0.035f);
  EXPECT_EQ(m.GetVirtualEyeToScreenDistance(), 0.042f);
  EXPECT_EQ(m.GetScreenCenterToLensDistance(), 0.031f);
  EXPECT_EQ(m.GetVerticalAlignment(), HeadMountMetrics::kTop);
  EXPECT_EQ(m.GetEyeMaxFov(kLeftEye), Fov(40, 35, 30, 45));
  EXPECT_EQ(m.GetEyeMaxFov(kRightEye), Fov(35, 40, 30, 45));
  EXPECT_EQ(m.GetEyeOrientation(kLeftEye), 1);
  EXPECT_EQ(m.GetEyeOrientation(kRightEye), 6);
  // Comparing addresses shows that the getter returns the very object passed in, not an equal one.
  EXPECT_EQ(&m.GetColorChannelDistortion(kRed), red.get());
  EXPECT_EQ(&m.GetColorChannelDistortion(kGreen), green.get());
  EXPECT_EQ(&m.GetColorChannelDistortion(kBlue), blue.get());
}

TEST(HeadMountMetrics, CopiesShareAndKeepTheDistortions) {
  auto lens = std::make_shared<PolynomialRadialDistortion>(0.3f, 0.1f);
  const ColorChannelDistortion* address = lens.get();
  std::unique_ptr<HeadMountMetrics> copy;
  {
    const HeadMountMetrics original(
        0.06f, 0.03f, 0.04f, 0.03f, HeadMountMetrics::kBottom,
        {Fov(40, 40, 40, 40), Fov(40, 40, 40, 40)}, {0, 0}, {lens, lens, lens});
    copy = std::make_unique<HeadMountMetrics>(original);
  }
  // The original died with its block, so after this reset the copy holds the only references to
  // the lens.
  lens.reset();
  EXPECT_EQ(&copy->GetColorChannelDistortion(kGreen), address);
  // At r = 1 the scale is 1 + 0.3 + 0.1 = 1.4; the call also uses the lens after its other owners
  // are gone.
  EXPECT_EQ(copy->GetColorChannelDistortion(kGreen).Distort(
                nacre::Point<2, float>(0.f, 1.f)),
            (nacre::Point<2, float>(0.f, 1.4f)));
}

TEST(HeadMountMetricsDeathTest, RequiresEveryDistortion) {
  // This style runs the test binary afresh for the child process instead of continuing from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto lens = std::make_shared<IdentityDistortion>();
  nacre::StderrLogSink sink;
  // The statement runs only in the child, so the sink set there does not touch this process. The
  // pattern is matched against the child's stderr.
  EXPECT_DEATH(
      {
        nacre::SetLogSink(&sink);
        HeadMountMetrics(0.06f, 0.03f, 0.04f, 0.03f, HeadMountMetrics::kBottom,
                         {Fov(40, 40, 40, 40), Fov(40, 40, 40, 40)}, {0, 0},
                         {lens, nullptr, lens});
      },
      "CHECK \"distortion != nullptr\"");
}

TEST(DisplayMetrics, SizeInMetersIsPixelsTimesPixelSizePerAxis) {
  // Pixel sizes differ per axis so that mixing up x and y would change the result.
  const DisplayMetrics d(nacre::Vector<2, int>(1920, 1080),
                         nacre::Vector<2, float>(6e-5f, 7e-5f), 0.003f);
  EXPECT_EQ(d.GetSizePixels(), (nacre::Vector<2, int>(1920, 1080)));
  EXPECT_EQ(d.GetMetersPerPixel(), (nacre::Vector<2, float>(6e-5f, 7e-5f)));
  EXPECT_EQ(d.GetBorderSizeMeters(), 0.003f);
  EXPECT_EQ(d.GetSizeMeters(),
            (nacre::Vector<2, float>(1920.f * 6e-5f, 1080.f * 7e-5f)));
}

}  // namespace
}  // namespace lumo
