/*
 * Tests CompositeHmd through its public methods: the tests fill in a Viewer, build
 * HeadMountMetrics from it, join that with a 1920 by 1080 screen and check what the getters
 * return. Expected values are fixed numbers, other results of the same object, or output of the
 * display/internal helpers fed with the same metrics. The cases go from lenses that do not
 * distort, through turned eyes and degenerate metrics, to ownership of the shared distortion
 * objects and a full viewer whose results must agree with each other. No state passes from one
 * test to the next.
 */
#include "display/composite_hmd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "display/internal/fov_transforms.h"
#include "display/internal/hmd_geometry.h"
#include "display/internal/test_metrics.h"
#include "gtest/gtest.h"
#include "platform/nacre/math/transform_utils.h"

namespace lumo {
namespace {

using nacre::FieldOfView;
using nacre::Point;
using nacre::Range;
using nacre::Vector;
using testing_metrics::ExpectFovNear;
using testing_metrics::FovDegrees;
using testing_metrics::Phone55;
using testing_metrics::Viewer;
using P2 = Point<2, float>;
using P2i = Point<2, int>;
using R2i = Range<2, int>;
using V2i = Vector<2, int>;

// Edges are inclusive, so a range contains itself; a viewport that reaches the target's border
// still counts as inside.
bool Contains(const R2i& outer, const R2i& inner) {
  for (int i = 0; i < 2; ++i) {
    if (inner.GetMinPoint()[i] < outer.GetMinPoint()[i] ||
        inner.GetMaxPoint()[i] > outer.GetMaxPoint()[i]) {
      return false;
    }
  }
  return true;
}

// Orientation 0, lenses that do not distort and see wider than the screen:
// each eye gets exactly its half of the screen, wherever its lens sits.
TEST(CompositeHmd, UndistortingLensesSplitTheScreenInHalves) {
  struct Case {
    const char* what;
    HeadMountMetrics::VerticalAlignment alignment;
    float tray;
    float center;
  };
  // The lens position moves in both axes between the cases: the tray distance shifts it
  // vertically, the centre distance horizontally. The expected halves stay the same, because a
  // shifted lens moves tangent from one side of the field to the other without changing their sum.
  const Case kCases[] = {
      {"bottom", HeadMountMetrics::kBottom, 0.035f, 0.032f},
      {"bottom, lenses close", HeadMountMetrics::kBottom, 0.02f, 0.027f},
      {"center", HeadMountMetrics::kCenter, 0.035f, 0.0304f},
      {"top", HeadMountMetrics::kTop, 0.041f, 0.035f},
  };
  const DisplayMetrics display = Phone55();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Viewer viewer;
    viewer.alignment = c.alignment;
    viewer.tray_to_lens_distance = c.tray;
    viewer.screen_center_to_lens_distance = c.center;
    const HeadMountMetrics head_mount = viewer.Build();
    const CompositeHmd hmd(head_mount, display);

    for (const EyeType eye : {kLeftEye, kRightEye}) {
      SCOPED_TRACE(eye);
      // The lens's widest field does not cut anything off here, so both the distorted and the
      // plain field must equal the raw field of the eye's half of the screen.
      const FieldOfView<float> display_fov = internal::ComputeDisplayFov(
          eye, internal::ComputeLensCenterInScreen(eye, head_mount, display),
          head_mount, display);
      ExpectFovNear(hmd.GetEyeFov(eye), display_fov, 1e-6f);
      ExpectFovNear(hmd.GetEyeNonDistortedFov(eye), display_fov, 1e-6f);
      const V2i size = hmd.GetEyeViewportBounds(eye).GetSize();
      // A pixel of slack, because the size has been through angles, tangents and single-precision
      // scaling before it is rounded.
      EXPECT_NEAR(size[0], 960, 1);
      EXPECT_NEAR(size[1], 1080, 1);
    }
    EXPECT_EQ(hmd.GetEyeNonDistortedViewportBounds(kLeftEye),
              R2i(P2i(0, 0), P2i(960, 1080)));
    EXPECT_EQ(hmd.GetEyeNonDistortedViewportBounds(kRightEye),
              R2i(P2i(960, 0), P2i(1920, 1080)));
    const V2i target = hmd.GetRecommendedRenderTargetSize();
    // The width is the sum of two viewports that may each be off by one, hence a tolerance of 2;
    // the height is the larger of the two and keeps 1.
    EXPECT_NEAR(target[0], 1920, 2);
    EXPECT_NEAR(target[1], 1080, 1);
    EXPECT_EQ(hmd.GetWindowBounds(), R2i(P2i(0, 0), P2i(1920, 1080)));
  }
}

// Covers the eight orientations, four quarter turns with and without the mirror, and gives both
// eyes the same one.
TEST(CompositeHmd, ViewportsSitSideBySideAndTurnWithTheEye) {
  const DisplayMetrics display = Phone55();
  for (HeadMountMetrics::EyeOrientation o = 0; o < 8; ++o) {
    SCOPED_TRACE(o);
    Viewer viewer;
    viewer.orientation = {o, o};
    viewer.screen_center_to_lens_distance = 0.03f;
    const HeadMountMetrics head_mount = viewer.Build();
    const CompositeHmd hmd(head_mount, display);
    const R2i left = hmd.GetEyeViewportBounds(kLeftEye);
    const R2i right = hmd.GetEyeViewportBounds(kRightEye);
    EXPECT_EQ(left.GetMinPoint(), P2i(0, 0));
    // The right viewport starts at the left one's width in the eye's frame, so after an odd turn
    // the offset is the on-screen height.
    EXPECT_EQ(right.GetMinPoint(), P2i(left.GetSize()[0], 0));
    for (const EyeType eye : {kLeftEye, kRightEye}) {
      // Works backwards from the eye's field: it is turned into the screen frame, measured in
      // pixels there, and the size is then turned back. Rounding takes place on the screen, before
      // the swap, so the comparison can be exact.
      const R2i on_screen = internal::ComputePixelBounds(
          internal::ScreenFovFromEye(hmd.GetEyeFov(eye), o), head_mount,
          display);
      // An odd number of quarter turns swaps the sides: an area of 960 by 1080 on the screen
      // becomes a viewport of 1080 by 960.
      const V2i want = (o & 1) != 0
                           ? V2i(on_screen.GetSize()[1], on_screen.GetSize()[0])
                           : on_screen.GetSize();
      EXPECT_EQ(hmd.GetEyeViewportBounds(eye).GetSize(), want) << eye;
    }
  }
}

TEST(CompositeHmd, RenderTargetIsWidthsSummedAndTallestHeight) {
  Viewer viewer;
  viewer.orientation = {0, 1};  // The right eye's viewport is turned.
  const CompositeHmd hmd(viewer.Build(), Phone55());
  const V2i left = hmd.GetEyeViewportBounds(kLeftEye).GetSize();
  const V2i right = hmd.GetEyeViewportBounds(kRightEye).GetSize();
  // With equal heights the maximum below could not tell a right answer from one that took a fixed
  // eye's height, so the test stops here if they match. For halves of about 960 by 1080, the
  // turned right eye is about 1080 by 960 and the target about 2040 by 1080.
  ASSERT_NE(left[1], right[1]);
  EXPECT_EQ(hmd.GetRecommendedRenderTargetSize(),
            V2i(left[0] + right[0], std::max(left[1], right[1])));
}

// Degenerate metrics, as a settings file can give them: the pixel bounds are
// NaN or infinite before rounding. Every result is a defined int (the
// sanitizer build checks the conversions), the right eye's viewport starts
// where the left's ends, and the render target is the saturated sum.
TEST(CompositeHmd, DegenerateMetricsGiveDefinedViewports) {
  constexpr int kMax = std::numeric_limits<int>::max();
  const DisplayMetrics phone = Phone55();
  struct Case {
    const char* what;
    float eye_to_screen;
    Vector<2, float> meters_per_pixel;
  };
  const Case kCases[] = {
      {"zero eye-to-screen distance", 0.f, phone.GetMetersPerPixel()},
      {"zero metres per pixel", 0.042f, Vector<2, float>(0.f, 0.f)},
      {"both zero", 0.f, Vector<2, float>(0.f, 0.f)},
      {"infinite eye-to-screen distance",
       std::numeric_limits<float>::infinity(), phone.GetMetersPerPixel()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Viewer viewer;
    viewer.virtual_eye_to_screen_distance = c.eye_to_screen;
    // Only the pixel size is replaced; the resolution and border stay those of the ordinary phone.
    const DisplayMetrics display(phone.GetSizePixels(), c.meters_per_pixel,
                                 phone.GetBorderSizeMeters());
    const CompositeHmd hmd(viewer.Build(), display);
    const R2i left = hmd.GetEyeViewportBounds(kLeftEye);
    const R2i right = hmd.GetEyeViewportBounds(kRightEye);
    EXPECT_EQ(left.GetMinPoint(), P2i(0, 0));
    // Compares with the left viewport's max corner, not its size; the two agree because the left
    // viewport starts at 0.
    EXPECT_EQ(right.GetMinPoint(), P2i(left.GetMaxPoint()[0], 0));
    // Summed in 64 bits, since two saturated widths of 2147483647 would overflow an int in the
    // test itself.
    const int64_t width =
        int64_t{left.GetSize()[0]} + int64_t{right.GetSize()[0]};
    EXPECT_EQ(hmd.GetRecommendedRenderTargetSize()[0],
              static_cast<int>(std::min<int64_t>(width, kMax)));
  }
  // A zero distance scales every tangent to 0 pixels: empty viewports.
  Viewer flat;
  // Unlike the loop, which checks how the results relate, this part pins the actual values for one
  // degenerate case.
  flat.virtual_eye_to_screen_distance = 0.f;
  const CompositeHmd hmd(flat.Build(), phone);
  EXPECT_EQ(hmd.GetEyeViewportBounds(kLeftEye), R2i(P2i(0, 0), P2i(0, 0)));
  EXPECT_EQ(hmd.GetEyeViewportBounds(kRightEye), R2i(P2i(0, 0), P2i(0, 0)));
  EXPECT_EQ(hmd.GetRecommendedRenderTargetSize(), V2i(0, 0));
}

TEST(CompositeHmd, EyeFromHeadTranslatesByHalfTheLensSpacing) {
  Viewer viewer;
  viewer.inter_lens_distance = 0.062f;
  const CompositeHmd hmd(viewer.Build(), Phone55());
  // Halving a float changes only its exponent, so this is exact and the comparisons below need no
  // tolerance.
  const float half = 0.062f * 0.5f;
  EXPECT_EQ(hmd.GetEyeFromHeadMatrix(kLeftEye),
            nacre::TranslationMatrix(Vector<3, float>(half, 0.f, 0.f)));
  EXPECT_EQ(hmd.GetEyeFromHeadMatrix(kRightEye),
            nacre::TranslationMatrix(Vector<3, float>(-half, 0.f, 0.f)));
  // Row 0, column 3 holds the x translation, because the matrix multiplies column vectors. The
  // literal also pins the sign: the left eye sits at negative x in the head, so the head's origin
  // appears at +0.031 in its frame.
  EXPECT_EQ(hmd.GetEyeFromHeadMatrix(kLeftEye)(0, 3), 0.031f);
}

// Drops the outside owners of the metrics and the lens one by one, then uses the lens through the
// object. A CompositeHmd that held references instead of copies would read destroyed objects here.
TEST(CompositeHmd, KeepsCopiesOfBothMetrics) {
  Viewer viewer;
  auto lens = std::make_shared<PolynomialRadialDistortion>(0.3f, 0.1f);
  viewer.distortions = {lens, lens, lens};
  std::unique_ptr<CompositeHmd> hmd;
  {
    // Both arguments die before the checks: this one at the end of the block, the phone at the end
    // of the next statement.
    const HeadMountMetrics head_mount = viewer.Build();
    hmd = std::make_unique<CompositeHmd>(head_mount, Phone55());
  }
  viewer.distortions = {};
  // Read before the reset, since an empty shared_ptr reports 0. The local pointer accounts for
  // one, so a count above 1 means that the object holds a share too.
  const long uses = lens.use_count();
  lens.reset();
  EXPECT_GT(uses, 1);
  EXPECT_EQ(hmd->GetHeadMountMetrics().GetInterLensDistance(), 0.064f);
  EXPECT_EQ(hmd->GetDisplayMetrics().GetSizePixels(), V2i(1920, 1080));
  // At radius 1 the factor is 1 + 0.3 + 0.1 = 1.4, so (0, 1) goes to (0, 1.4).
  EXPECT_EQ(hmd->GetHeadMountMetrics().GetColorChannelDistortion(kBlue).Distort(
                P2(0.f, 1.f)),
            P2(0.f, 1.4f));
}

// Distorts like the identity until told to fail.
class FailingDistortion : public ColorChannelDistortion {
 public:
  P2 Distort(const P2&) const override { throw std::runtime_error("lens"); }
  P2 DistortInverse(const P2& p) const override { return p; }
};

// An exception that leaves a constructor destroys the members already built, and with them the
// copied shares of the lens. An equal use count before and after shows that none was left behind.
TEST(CompositeHmd, ConstructorReleasesItsMetricsWhenADistortionThrows) {
  Viewer viewer;
  auto failing = std::make_shared<FailingDistortion>();
  viewer.distortions = {failing, failing, failing};
  const HeadMountMetrics head_mount = viewer.Build();
  // Clears the fixture's shares, so that the count is made up of the local pointer and those held
  // by head_mount.
  viewer.distortions = {};
  const long uses = failing.use_count();
  EXPECT_THROW(CompositeHmd(head_mount, Phone55()), std::runtime_error);
  EXPECT_EQ(failing.use_count(), uses);
}

TEST(CompositeHmd, ComputeDistortedPointWritesOnePointPerChannel) {
  Viewer viewer;
  // Three different lenses, so that a result written for the wrong channel shows.
  viewer.distortions = {
      std::make_shared<PolynomialRadialDistortion>(0.2f, 0.f),
      std::make_shared<IdentityDistortion>(),
      std::make_shared<PolynomialRadialDistortion>(0.6f, 0.f)};
  const CompositeHmd hmd(viewer.Build(), Phone55());
  const P2 kSentinel(-7.f, -7.f);
  // One entry more than the method may write; the last one must keep its sentinel, which lies
  // outside the unit square.
  P2 out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  hmd.ComputeDistortedPoint(kLeftEye, P2(0.f, 0.f), out);
  EXPECT_EQ(out[3], kSentinel);
  // The corner of the mesh lies off the axis: each channel bends it apart.
  EXPECT_NE(out[kRed], out[kGreen]);
  EXPECT_NE(out[kGreen], out[kBlue]);
  // The corner (0, 0) is left of the lens axis, so the stronger distortion, 0.6 against 0.2,
  // pushes its point farther left.
  EXPECT_LT(out[kBlue][0], out[kRed][0]);
}

// Without distortion, going from mesh to screen tangents and on to the texture must cancel out, so
// each point maps to itself. The inner point (0.5, 0.25) catches a map that is right at the
// corners but bends between them.
TEST(CompositeHmd, UndistortedMeshSpansTheEyeTexture) {
  const CompositeHmd hmd(Viewer().Build(), Phone55());
  for (const EyeType eye : {kLeftEye, kRightEye}) {
    SCOPED_TRACE(eye);
    for (const P2& corner : {P2(0.f, 0.f), P2(1.f, 0.f), P2(0.f, 1.f),
                             P2(1.f, 1.f), P2(0.5f, 0.25f)}) {
      P2 out[3];
      hmd.ComputeDistortedPoint(eye, corner, out);
      for (const P2& p : out) {
        EXPECT_NEAR(p[0], corner[0], 1e-5f);
        EXPECT_NEAR(p[1], corner[1], 1e-5f);
      }
    }
  }
}

// A common phone viewer on a 5.5-inch 1920x1080 phone: the results must fit
// each other.
TEST(CompositeHmd, RealisticViewerIsSelfConsistent) {
  Viewer viewer;
  viewer.inter_lens_distance = 0.064f;
  viewer.screen_center_to_lens_distance = 0.032f;
  viewer.virtual_eye_to_screen_distance = 0.042f;
  viewer.tray_to_lens_distance = 0.035f;
  // Some sides are limited by the lens, others by the screen.
  viewer.max_fov = {FovDegrees(40, 45, 45, 50), FovDegrees(45, 40, 45, 50)};
  auto lens = std::make_shared<PolynomialRadialDistortion>(0.441f, 0.156f);
  viewer.distortions = {
      std::make_shared<PolynomialRadialDistortion>(0.43f, 0.15f), lens,
      std::make_shared<PolynomialRadialDistortion>(0.45f, 0.16f)};
  const HeadMountMetrics head_mount = viewer.Build();
  const DisplayMetrics display = Phone55();
  const CompositeHmd hmd(head_mount, display);

  const V2i target = hmd.GetRecommendedRenderTargetSize();
  const R2i target_bounds = R2i::BuildWithSize(P2i(0, 0), target);
  for (const EyeType eye : {kLeftEye, kRightEye}) {
    SCOPED_TRACE(eye);
    const R2i viewport = hmd.GetEyeViewportBounds(eye);
    EXPECT_TRUE(Contains(target_bounds, viewport)) << viewport;
    EXPECT_GT(viewport.GetSize()[0], 0);
    EXPECT_GT(viewport.GetSize()[1], 0);
    EXPECT_TRUE(Contains(hmd.GetWindowBounds(),
                         hmd.GetEyeNonDistortedViewportBounds(eye)));

    const FieldOfView<float> fov = hmd.GetEyeFov(eye);
    const FieldOfView<float>& max = head_mount.GetEyeMaxFov(eye);
    // The eye's field is the smaller of what the screen shows and what the lens allows, side by
    // side, so no side may pass the lens's limit.
    EXPECT_LE(fov.GetLeft(), max.GetLeft());
    EXPECT_LE(fov.GetRight(), max.GetRight());
    EXPECT_LE(fov.GetBottom(), max.GetBottom());
    EXPECT_LE(fov.GetTop(), max.GetTop());
    // Undistorted drawing sees less than the lens shows.
    const FieldOfView<float> plain = hmd.GetEyeNonDistortedFov(eye);
    EXPECT_LE(plain.GetLeft(), fov.GetLeft());
    EXPECT_LE(plain.GetTop(), fov.GetTop());

    // The mesh point on the lens axis lands, in every channel, on the pixel
    // of the eye texture where the optical axis is.
    const FieldOfView<float> display_fov = internal::ComputeDisplayFov(
        eye, internal::ComputeLensCenterInScreen(eye, head_mount, display),
        head_mount, display);
    const float tan_left = std::tan(display_fov.GetLeft().Radians());
    const float tan_right = std::tan(display_fov.GetRight().Radians());
    const float tan_bottom = std::tan(display_fov.GetBottom().Radians());
    const float tan_top = std::tan(display_fov.GetTop().Radians());
    // The mesh spans the tangents from -tan_left to tan_right, and the axis is tangent 0, so it
    // lies at tan_left / (tan_left + tan_right). With 0.6 on the left and 0.9 on the right that is
    // 0.6 / 1.5 = 0.4.
    const P2 axis_in_mesh(tan_left / (tan_left + tan_right),
                          tan_bottom / (tan_bottom + tan_top));
    // The same fraction, taken from the eye's own field and scaled to pixels. It can differ from
    // the mesh fraction, because the lens may cut one side more than the other.
    const float axis_x_pixels = viewport.GetSize()[0] *
                                std::tan(fov.GetLeft().Radians()) /
                                (std::tan(fov.GetLeft().Radians()) +
                                 std::tan(fov.GetRight().Radians()));
    const float axis_y_pixels = viewport.GetSize()[1] *
                                std::tan(fov.GetBottom().Radians()) /
                                (std::tan(fov.GetBottom().Radians()) +
                                 std::tan(fov.GetTop().Radians()));
    P2 out[3];
    hmd.ComputeDistortedPoint(eye, axis_in_mesh, out);
    for (const P2& p : out) {
      // A radial distortion leaves radius 0 where it is, so the three channels must meet at this
      // point although their coefficients differ.
      EXPECT_NEAR(p[0] * viewport.GetSize()[0], axis_x_pixels, 1.f);
      EXPECT_NEAR(p[1] * viewport.GetSize()[1], axis_y_pixels, 1.f);
    }
  }
}

}  // namespace
}  // namespace lumo
