/*
 * Checks the shadow layer from its formulas up to rendered pixels. Early tests compare metrics and
 * spread with worked numbers, the middle ones drive elevation changes, resizes, paths and masks
 * through the public setters, and the last compares snapshots with golden images. Time moves when
 * a test advances the main run loop, so an animation can be inspected at a chosen moment. Layout
 * is likewise run explicitly through layoutIfNeeded, which lets a test look at the state between a
 * resize and its layout.
 */
#include "widgets/shadow_layer.h"

#include <cmath>
#include <limits>
#include <memory>

#include "gtest/gtest.h"
#include "platform/uikit/ca_animation.h"
#include "platform/uikit/cg_path.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/testing/toolkit_reset.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit_kit/znt_material.h"

namespace {

// The tolerance also has to absorb single-precision error: floats near 2.4 lie about 2.4e-7 apart.
constexpr double kRounding = 1e-6;  // The expected values are rounded.

class ShadowLayerTest : public ::testing::Test {
 protected:
  // Returns a card that has not been laid out yet, so the corner radius is in place before the
  // first layout builds the default shadow path from it.
  std::shared_ptr<ZNTShadow> MakeCard(CGRect bounds, CGFloat corner_radius) {
    auto card = New<ZNTShadow>();
    card->setBounds(bounds);
    card->setCornerRadius(corner_radius);
    return card;
  }

  // Googletest builds a new fixture for each test, so this is constructed before the test body and
  // destroyed after it.
  uikit_testing::ScopedToolkitReset reset_;
};

TEST_F(ShadowLayerTest, MetricsFollowTheLinearFormulasAboveZeroOnly) {
  struct Case {
    float elevation;
    double ambient_radius, key_radius, key_y, ambient_opacity, key_opacity;
  };
  // The first three rows take the early return and expect the struct's defaults. The row for 2
  // expands to 0.889544 * 2 - 0.003701 = 1.775387, 0.66692 * 2 - 0.001648 = 1.332192 and 1.23118 *
  // 2 - 0.03933 = 2.42303. Opacity does not grow with elevation.
  const Case kCases[] = {
      {0, 0, 0, 0, 0, 0},
      {-1, 0, 0, 0, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0},
      {1, 0.885843, 0.665272, 1.19185, 0.08, 0.26},
      {2, 1.775387, 1.332192, 2.42303, 0.08, 0.26},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.elevation);
    const ZNTShadowMetrics m =
        ZNTShadow::shadowMetricsWithElevation(c.elevation);
    EXPECT_NEAR(m.ambientShadowRadius, c.ambient_radius, kRounding);
    EXPECT_EQ(m.ambientShadowOffset, CGSizeMake(0, 0));
    EXPECT_NEAR(m.ambientShadowOpacity, c.ambient_opacity, kRounding);
    EXPECT_NEAR(m.keyShadowRadius, c.key_radius, kRounding);
    EXPECT_EQ(m.keyShadowOffset.width, 0);
    EXPECT_NEAR(m.keyShadowOffset.height, c.key_y, kRounding);
    EXPECT_NEAR(m.keyShadowOpacity, c.key_opacity, kRounding);
  }
  // Exact equality holds here because the constants are copied into the metrics without
  // arithmetic.
  EXPECT_EQ(ZNTShadow::shadowMetricsWithElevation(1).keyShadowOpacity,
            kZNTKeyShadowOpacity);
  EXPECT_EQ(ZNTShadow::shadowMetricsWithElevation(1).ambientShadowOpacity,
            kZNTAmbientShadowOpacity);
  // The formulas run in single precision.
  EXPECT_EQ(ZNTShadow::keyShadowYOff(3), 1.23118f * 3.0f - 0.03933f);
}

TEST_F(ShadowLayerTest, SpreadIsTheLargerRadiusPlusTheLargerOffset) {
  auto shadow = New<ZNTShadow>();
  const CGSize spread = shadow->shadowSpreadForElevation(2);
  // Both ambient and key offsets have zero width, so the width is the ambient radius alone. The
  // height adds the key offset: 1.775387 + 2.42303 = 4.198417.
  EXPECT_NEAR(spread.width, 1.775387, kRounding);
  EXPECT_NEAR(spread.height, 4.198417, kRounding);
  EXPECT_EQ(shadow->shadowSpreadForElevation(0), CGSizeMake(0, 0));
}

TEST_F(ShadowLayerTest, NewLayerCastsNoShadowUntilAnElevationIsSet) {
  auto shadow = New<ZNTShadow>();
  ASSERT_EQ(shadow->sublayers().size(), 2u);
  // Sublayers are drawn in array order, so index 0 is the one underneath.
  EXPECT_EQ(shadow->sublayers()[0], shadow->bottomShadow());
  EXPECT_EQ(shadow->sublayers()[1], shadow->topShadow());
  EXPECT_EQ(shadow->elevation(), 0);
  EXPECT_TRUE(shadow->applyShadowMask());
  for (const auto& layer : {shadow->topShadow(), shadow->bottomShadow()}) {
    // init() sets a shadow colour but no opacity, so this checks that nothing shows before an
    // elevation is set.
    EXPECT_EQ(layer->shadowOpacity(), 0);
    // Colours are compared by value, not by pointer.
    EXPECT_TRUE(layer->shadowColor()->isEqual(*UIColor::blackColor()));
    EXPECT_EQ(layer->backgroundColor()->alpha(), 0);
  }

  shadow->setElevation(1);
  EXPECT_EQ(shadow->elevation(), 1);
  EXPECT_FLOAT_EQ(shadow->topShadow()->shadowOpacity(),
                  kZNTAmbientShadowOpacity);
  EXPECT_NEAR(shadow->topShadow()->shadowRadius(), 0.885843, kRounding);
  EXPECT_EQ(shadow->topShadow()->shadowOffset(), CGSizeMake(0, 0));
  EXPECT_FLOAT_EQ(shadow->bottomShadow()->shadowOpacity(),
                  kZNTKeyShadowOpacity);
  EXPECT_NEAR(shadow->bottomShadow()->shadowRadius(), 0.665272, kRounding);
  EXPECT_NEAR(shadow->bottomShadow()->shadowOffset().height, 1.19185,
              kRounding);
}

TEST_F(ShadowLayerTest, NewElevationAnimatesFromTheShadowOnScreen) {
  auto shadow = New<ZNTShadow>();
  shadow->setElevation(2);
  // Lets the first elevation settle, so that the next animation starts from the radius of
  // elevation 2.
  MainRunLoop::Get().AdvanceBySeconds(1);
  const double radius_2 = ZNTShadow::ambientShadowBlur(2);
  const double radius_10 = ZNTShadow::ambientShadowBlur(10);
  const double radius_4 = ZNTShadow::ambientShadowBlur(4);

  shadow->setElevation(10, 1.0);
  MainRunLoop::Get().AdvanceBySeconds(0.5);
  const double midway =
      shadow->topShadow()->presentationLayer()->shadowRadius();
  // The radii are about 1.775 and 8.892, so a value strictly between them shows that the animation
  // is under way, neither unstarted nor finished.
  EXPECT_GT(midway, radius_2);
  EXPECT_LT(midway, radius_10);

  // A new elevation replaces the running animation and starts where it was.
  shadow->setElevation(4, 1.0);
  EXPECT_EQ(shadow->topShadow()->animationKeys().size(),
            0u);  // Added without a key.
  // No time has passed since the reading of `midway`, so the tight tolerance catches a jump on
  // screen when the animations are swapped.
  EXPECT_NEAR(shadow->topShadow()->presentationLayer()->shadowRadius(), midway,
              1e-9);
  // The layer's own value is already the target, although the presentation layer is still on its
  // way.
  EXPECT_NEAR(shadow->topShadow()->shadowRadius(), radius_4, kRounding);
  // Halfway, linearly, from where it was on screen (not from the earlier
  // target) to the new one.
  MainRunLoop::Get().AdvanceBySeconds(0.5);
  // With linear timing `midway` is about 5.334, and halfway from there to 3.554 is about 4.444.
  // Starting from the earlier target, 8.892, would give about 6.223 instead.
  EXPECT_NEAR(shadow->topShadow()->presentationLayer()->shadowRadius(),
              (midway + radius_4) / 2, kRounding);
  // Together with the previous half second this makes 1.01 seconds, just past the duration of 1.0.
  MainRunLoop::Get().AdvanceBySeconds(0.51);
  EXPECT_NEAR(shadow->topShadow()->presentationLayer()->shadowRadius(),
              radius_4, kRounding);
  EXPECT_NEAR(
      shadow->bottomShadow()->presentationLayer()->shadowOffset().height,
      ZNTShadow::keyShadowYOff(4), kRounding);
}

TEST_F(ShadowLayerTest, MoveKeepsShadowPathsAndResizeClearsThem) {
  auto card = MakeCard(CGRectMake(0, 0, 100, 60), 4);
  card->layoutIfNeeded();
  // The pointers are kept to tell a retained path from an equal one that was built again.
  const CGPathRef first = card->bottomShadow()->shadowPath();
  const CGPathRef first_top = card->topShadow()->shadowPath();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(CGPathEqualToPath(first, UIBezierPath::bezierPathWithRoundedRect(
                                           CGRectMake(0, 0, 100, 60), 4)
                                           ->CGPath()));

  // The size is unchanged, so setBounds returns before it clears the paths.
  card->setBounds(CGRectMake(5, 5, 100, 60));  // Origin only.
  EXPECT_EQ(card->bottomShadow()->shadowPath(), first);
  EXPECT_EQ(card->topShadow()->shadowPath(), first_top);

  card->setBounds(CGRectMake(0, 0, 120, 60));
  // Between the resize and the layout the sublayers have no path; the layout request checked below
  // is what brings one back.
  EXPECT_EQ(card->bottomShadow()->shadowPath(), nullptr);
  EXPECT_EQ(card->topShadow()->shadowPath(), nullptr);
  EXPECT_TRUE(card->needsLayout());
  card->layoutIfNeeded();
  const CGPathRef rounded =
      UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 120, 60), 4)
          ->CGPath();
  EXPECT_TRUE(CGPathEqualToPath(card->bottomShadow()->shadowPath(), rounded));
  EXPECT_TRUE(CGPathEqualToPath(card->topShadow()->shadowPath(), rounded));
  EXPECT_EQ(card->topShadow()->bounds(), CGRectMake(0, 0, 120, 60));
  // Half of 120 by 60: the sublayer is centred in the card's bounds.
  EXPECT_EQ(card->topShadow()->position(), CGPointMake(60, 30));
  // Both masks are made anew for the new size.
  const CGSize spread =
      card->shadowSpreadForElevation(kZNTShadowElevationDialog);
  for (const auto& layer : {card->topShadow(), card->bottomShadow()}) {
    ASSERT_NE(layer->mask(), nullptr);
    EXPECT_EQ(layer->mask()->bounds(),
              CGRectInset(CGRectMake(0, 0, 120, 60), -2 * spread.width,
                          -2 * spread.height));
    // The mask grows evenly on both sides, so its centre stays that of the bounds whatever the
    // spread is.
    EXPECT_EQ(layer->mask()->position(), CGPointMake(60, 30));
  }
}

TEST_F(ShadowLayerTest, LayerShadowPathReachesBothSublayers) {
  auto card = MakeCard(CGRectMake(0, 0, 80, 80), 0);
  // A corner radius of 40 on an 80 by 80 square gives a circle, clearly different from the default
  // path of a card with square corners.
  const CGPathRef oval =
      UIBezierPath::bezierPathWithRoundedRect(card->bounds(), 40)->CGPath();
  card->setShadowPath(oval);
  EXPECT_EQ(card->topShadow()->shadowPath(), oval);
  EXPECT_EQ(card->bottomShadow()->shadowPath(), oval);
  // No layout has been requested by the test here: setShadowPath makes the masks itself.
  ASSERT_NE(card->topShadow()->mask(), nullptr);
  ASSERT_NE(card->bottomShadow()->mask(), nullptr);

  // Orange differs from the black set in init(), so a colour that was not passed on would be
  // noticed.
  card->setShadowColor(UIColor::orangeColor()->CGColor());
  card->setShouldRasterize(true);
  for (const auto& layer : {card->topShadow(), card->bottomShadow()}) {
    EXPECT_TRUE(layer->shadowColor()->isEqual(*UIColor::orangeColor()));
    EXPECT_TRUE(layer->shouldRasterize());
  }
}

TEST_F(ShadowLayerTest, MaskCoversTheGrownBoundsOutsideTheShape) {
  struct Case {
    const char* name;
    CGFloat corner_radius;
    bool with_shadow_path;
  };
  // One row for each branch that picks the shape: plain bounds, corner radius and explicit shadow
  // path.
  const Case kCases[] = {
      {"rectangle", 0, false}, {"rounded", 6, false}, {"path", 0, true}};
  auto shadow = New<ZNTShadow>();
  const CGSize spread =
      shadow->shadowSpreadForElevation(kZNTShadowElevationDialog);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A plain layer is enough, because the mask is computed from the argument's bounds, corner
    // radius and shadow path.
    auto layer = CALayer::layer();
    const CGRect bounds = CGRectMake(0, 0, 50, 30);
    layer->setBounds(bounds);
    layer->setCornerRadius(c.corner_radius);
    CGPathRef shape =
        c.corner_radius > 0
            ? CGPathCreateWithRoundedRect(bounds, c.corner_radius,
                                          c.corner_radius, nullptr)
            : CGPathCreateWithRect(bounds, nullptr);
    if (c.with_shadow_path) {
      // This small square lies well inside the bounds, so a mask cut from the bounds instead of
      // the path would fail the comparison.
      shape = CGPathCreateWithRect(CGRectMake(10, 10, 5, 5), nullptr);
      layer->setShadowPath(shape);
    }
    const std::shared_ptr<CAShapeLayer> mask =
        shadow->shadowLayerMaskForLayer(layer);
    const CGRect extent =
        CGRectInset(bounds, -2 * spread.width, -2 * spread.height);
    EXPECT_EQ(mask->bounds(), extent);
    EXPECT_EQ(mask->position(), CGPointMake(25, 15));
    EXPECT_EQ(mask->fillRule(), kCAFillRuleEvenOdd);
    EXPECT_TRUE(mask->fillColor()->isEqual(*UIColor::blackColor()));
    // Path equality compares elements in sequence, so the extent has to be added before the shape,
    // as the mask does it.
    CGMutablePathRef expected = CGPathCreateMutable();
    CGPathAddRect(expected, nullptr, extent);
    CGPathAddPath(expected, nullptr, shape);
    EXPECT_TRUE(CGPathEqualToPath(mask->path(), expected));
  }
}

TEST_F(ShadowLayerTest, MaskSwitchesOffAndBackOn) {
  auto card = MakeCard(CGRectMake(0, 0, 40, 40), 0);
  card->setApplyShadowMask(false);
  card->layoutIfNeeded();
  EXPECT_EQ(card->topShadow()->mask(), nullptr);
  EXPECT_EQ(card->bottomShadow()->mask(), nullptr);
  // The resize forces another layout, which must respect the stored flag and not bring the masks
  // back.
  card->setBounds(CGRectMake(0, 0, 50, 50));
  card->layoutIfNeeded();
  EXPECT_EQ(card->topShadow()->mask(), nullptr);

  card->setApplyShadowMask(true);
  // Switching on builds the masks at once, without waiting for a layout.
  EXPECT_NE(card->topShadow()->mask(), nullptr);
  EXPECT_NE(card->bottomShadow()->mask(), nullptr);
}

// A white card with rounded corners at `elevation` on a light grey ground.
std::shared_ptr<UIImage> SnapshotCard(float elevation) {
  auto ground = CALayer::layer();
  ground->setBounds(CGRectMake(0, 0, 160, 120));
  ground->setBackgroundColor(UIColor::colorWithWhite(0.93, 1)->CGColor());
  auto card = New<ZNTShadow>();
  card->setFrame(CGRectMake(30, 20, 100, 64));
  card->setCornerRadius(3);
  card->setBackgroundColor(UIColor::whiteColor()->CGColor());
  card->setElevation(elevation);
  ground->addSublayer(card);
  // Gives the elevation change time to finish, so the snapshot shows the settled shadow.
  MainRunLoop::Get().AdvanceBySeconds(1);
  return SnapshotLayer(ground, 2);
}

TEST_F(ShadowLayerTest, CardsAtElevationsTwoAndEightMatchTheirGoldenImages) {
  struct Case {
    float elevation;
    const char* golden;
  };
  const Case kCases[] = {{2, "testdata/shadow_card_elevation_2.png"},
                         {8, "testdata/shadow_card_elevation_8.png"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.golden);
    const std::shared_ptr<UIImage> shot = SnapshotCard(c.elevation);
    // The masks keep the shadows off the card itself; below it they show.
    const RGBA8 surface = shot->PixelAt(160, 100);
    // Pixel (160, 100) is point (80, 50), inside the card. A shadow drawn over the white surface
    // would lower the red value below 255.
    EXPECT_EQ(surface.r, 255);
    EXPECT_EQ(surface.a, 255);
    // Pixel (160, 172) is point (80, 86), 2 points below the card's lower edge at 84. The bare
    // ground is 0.93 * 255, about 237, so a value under 230 needs a visible shadow.
    EXPECT_LT(shot->PixelAt(160, 172).r, 230);
    EXPECT_EQ(MatchGoldenImage(shot, c.golden), "");
  }
}

}  // namespace
