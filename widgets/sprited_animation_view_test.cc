/*
 * Tests the sprite view through the layer it drives rather than through pixels alone. Small
 * helpers draw sheets into image contexts; a test hands one to a view, starts or seeks, moves the
 * main run loop's clock by hand, then reads the sprite layer. Two rectangles matter throughout:
 * the layer's own, which seeks and new images set, and the presentation layer's, which also
 * carries the running animation. Completions arrive through the run loop, so a test must advance
 * or drain it before counting them. The last tests render whole views and look at the resulting
 * image.
 */
#include "widgets/sprited_animation_view.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/uikit/ca_animation.h"
#include "platform/uikit/cg_context.h"
#include "platform/uikit/cg_path.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ns_value.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/uikit_testing.h"

namespace {

// Has to equal the key the view installs its animation under, or SpriteAnimation() finds nothing
// to inspect.
constexpr char kSpriteAnimationKey[] = "spriteAnimate";

// A sheet of `size` points at scale 1, opaque white.
std::shared_ptr<UIImage> PlainSheet(CGSize size) {
  UIGraphicsBeginImageContextWithOptions(size, /*opaque=*/true, 1);
  // The image has to be taken while the context is still current, before the matching end call
  // drops it.
  std::shared_ptr<UIImage> sheet = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return sheet;
}

// A 20 x 40 sheet of two frames at scale 1: the top frame opaque red, the
// left half of the bottom frame green at alpha 0.5, the rest transparent.
std::shared_ptr<UIImage> TwoFrameSheet() {
  // Not opaque, so the part that is never filled stays at alpha 0; the tint test probes a pixel
  // there.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 40), false, 1);
  CGContextRef context = UIGraphicsGetCurrentContext();
  CGContextSetFillColorWithColor(context,
                                 UIColor::colorWithRed(1, 0, 0, 1)->CGColor());
  CGContextFillRect(context, CGRectMake(0, 0, 20, 20));
  CGContextSetFillColorWithColor(
      context, UIColor::colorWithRed(0, 1, 0, 0.5)->CGColor());
  CGContextFillRect(context, CGRectMake(0, 20, 10, 20));
  std::shared_ptr<UIImage> sheet = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return sheet;
}

// A 32 x 128 sheet of four frames at scale 2: in frame i a dot sits at the
// i-th corner, and a bar at half alpha crosses the middle.
std::shared_ptr<UIImage> DotSheet() {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(32, 128), false, 2);
  CGContextRef context = UIGraphicsGetCurrentContext();
  // Dot origins within a frame, clockwise from the top left. A dot is 10 points wide, so it spans
  // 4 to 14 or 18 to 28 and keeps 4 points clear of the frame's edges.
  const CGPoint kCorners[] = {{4, 4}, {18, 4}, {18, 18}, {4, 18}};
  for (int i = 0; i < 4; ++i) {
    const CGFloat top = 32.0 * i;
    CGContextSetFillColorWithColor(context, UIColor::blackColor()->CGColor());
    CGContextBeginPath(context);
    // A radius of 5 on a side of 10 turns the rounded rectangle into a circle. In frame 3 the top
    // is 96, which puts the dot at y 114 to 124.
    CGContextAddPath(
        context, UIBezierPath::bezierPathWithRoundedRect(
                     CGRectMake(kCorners[i].x, top + kCorners[i].y, 10, 10), 5)
                     ->CGPath());
    CGContextFillPath(context);
    CGContextSetFillColorWithColor(context,
                                   UIColor::colorWithWhite(0, 0.5)->CGColor());
    // Covers y 14 to 18 of the frame, exactly the gap between the upper and lower dot positions,
    // so the half alpha never blends with a dot.
    CGContextFillRect(context, CGRectMake(2, top + 14, 28, 4));
  }
  std::shared_ptr<UIImage> sheet = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return sheet;
}

// The view keeps its zero frame and is not laid out here, so layer bounds read straight afterwards
// come from the sheet, not from layoutSubviews().
std::shared_ptr<ZNTSpritedAnimationView> ViewWithSheet(
    const std::shared_ptr<UIImage>& sheet) {
  auto view = Alloc<ZNTSpritedAnimationView>();
  view->initWithSpriteSheetImage(sheet);
  return view;
}

std::shared_ptr<CAKeyframeAnimation> SpriteAnimation(
    const ZNTSpritedAnimationView& view) {
  return ObjectAs<CAKeyframeAnimation>(
      view.spriteLayer()->animationForKey(kSpriteAnimationKey));
}

// Reads the presentation layer because an animation leaves the layer's own contentsRect unchanged
// while it plays.
CGRect ShownRect(const ZNTSpritedAnimationView& view) {
  return view.spriteLayer()->presentationLayer()->contentsRect();
}

// Frame shares are single precision, so 3 * 0.1f need not equal the literal 0.3. The tolerance
// absorbs that and stays far below the height of a frame.
void ExpectRectNear(CGRect actual, CGRect expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
}

class SpritedAnimationViewTest : public ::testing::Test {
 protected:
  // Lives for one test, as gtest builds a new fixture for each. Views held as locals in the test
  // body are gone before it is destroyed.
  uikit_testing::ScopedToolkitReset reset_;
};

TEST_F(SpritedAnimationViewTest, StartsTransparentIdleAndOnTheFirstFrame) {
  auto view = Alloc<ZNTSpritedAnimationView>();
  view->initWithFrame(CGRectMake(10, 10, 48, 48));
  EXPECT_EQ(view->frame(), CGRectMake(10, 10, 48, 48));
  EXPECT_EQ(view->spriteSheetImage(), nullptr);
  EXPECT_EQ(view->tintColor(), nullptr);
  EXPECT_FALSE(view->isOpaque());
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->backgroundColor()->alpha(), 0);
  EXPECT_EQ(view->frameRate(), 60);
  EXPECT_EQ(view->animationRepeatCount(), 1);
  EXPECT_EQ(view->numberOfFrames(), 0);
  EXPECT_EQ(view->singleFrameWidthInPercent(), 1.0f);
  ASSERT_EQ(view->layer()->sublayers().size(), 1u);
  EXPECT_EQ(view->layer()->sublayers()[0], view->spriteLayer());
  EXPECT_FALSE(view->isAnimating());

  // The sprite layer gets its place only in layout. Its position is in the view's own coordinates,
  // so half of 48 gives 24 and the frame's origin of 10 plays no part.
  view->layoutIfNeeded();
  EXPECT_EQ(view->spriteLayer()->position(), CGPointMake(24, 24));
  EXPECT_EQ(view->spriteLayer()->bounds(), CGRectMake(0, 0, 48, 48));
}

TEST_F(SpritedAnimationViewTest, CannotBeMadeFromAnArchive) {
  std::vector<std::string> reports;
  setUnrecognizedSelectorHandler(
      [&reports](const NSObject& object, const std::string& selector) {
        reports.push_back(object.description() + " " + selector);
      });
  EXPECT_EQ(Alloc<ZNTSpritedAnimationView>()->initWithCoder(New<NSCoder>()),
            nullptr);
  EXPECT_EQ(reports, std::vector<std::string>{
                         "<ZNTSpritedAnimationView> initWithCoder:"});
}

TEST_F(SpritedAnimationViewTest, CountsSquareFramesAndBuildsOneKeyPerFrame) {
  struct Case {
    CGSize sheet;
    int32_t frames;
  };
  // Height over width, rounded down: 1050 / 100 = 10.5 gives 10, and 100 / 200 = 0.5 gives 0.
  const Case kCases[] = {
      {CGSizeMake(100, 1000), 10},
      {CGSizeMake(100, 1050), 10},  // The remainder is never shown.
      {CGSizeMake(200, 100), 0},    // Wider than high.
      {CGSizeMake(0, 50), 0},       // No width.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sheet.height);
    auto view = ViewWithSheet(PlainSheet(c.sheet));
    EXPECT_EQ(view->numberOfFrames(), c.frames);
    // For the cases without frames the divisor is zero, and the float division gives infinity on
    // both sides, which compares equal.
    EXPECT_EQ(view->singleFrameWidthInPercent(),
              1.0f / static_cast<float>(c.frames));
    // A frame is square, so the layer is as high as the sheet is wide, even when the sheet holds
    // no whole frame.
    EXPECT_EQ(view->spriteLayer()->bounds(),
              CGRectMake(0, 0, c.sheet.width, c.sheet.width));
    EXPECT_EQ(view->spriteLayer()->contents(),
              view->spriteSheetImage()->CGImage());

    view->startAnimatingWithCompletion(nullptr);
    const std::shared_ptr<CAKeyframeAnimation> animation =
        SpriteAnimation(*view);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->keyPath(), "contentsRect");
    EXPECT_EQ(animation->calculationMode(), kCAAnimationDiscrete);
    EXPECT_DOUBLE_EQ(animation->duration(), c.frames / 60.0);
    ASSERT_EQ(animation->values().size(), static_cast<size_t>(c.frames));
    ASSERT_EQ(animation->keyTimes().size(), static_cast<size_t>(c.frames));
    for (int32_t i = 0; i < c.frames; ++i) {
      // The constant 0.1f serves all cases, as those with frames have ten and the others skip the
      // loop. One number checks both time and place: frame 3 starts at 0.3 of the duration and at
      // 0.3 of the height.
      const float top = static_cast<float>(i) * 0.1f;
      EXPECT_EQ(animation->keyTimes()[i]->floatValue(), top);
      EXPECT_EQ(ObjectAs<NSValue>(animation->values()[i])->CGRectValue(),
                CGRectMake(0, top, 1, 0.1f));
    }
  }
}

TEST_F(SpritedAnimationViewTest, StepsThroughTheFramesAtTheFrameRate) {
  auto view = ViewWithSheet(PlainSheet(CGSizeMake(100, 1000)));
  view->startAnimatingWithCompletion(nullptr);
  ExpectRectNear(ShownRect(*view), CGRectMake(0, 0, 1, 0.1));
  // Half a frame past the boundary, so rounding cannot pick a neighbour: the fourth frame lasts
  // from 3/60 to 4/60 and its top is 3 * 0.1.
  MainRunLoop::Get().AdvanceBySeconds(3.5 / 60);  // Inside the fourth frame.
  ExpectRectNear(ShownRect(*view), CGRectMake(0, 0.3, 1, 0.1));
}

TEST_F(SpritedAnimationViewTest, RepeatCountDecidesHowLongItPlays) {
  struct Case {
    int32_t repeat_count;
    float want_repeat_count;
    bool installed_after_end;
  };
  const Case kCases[] = {
      {0, HUGE_VALF, true},  // For ever.
      {1, 1, true},          // Holds the last frame.
      {3, 3, false},
  };
  const double sequence = 10 / 60.0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.repeat_count);
    // The fixture resets once per test, so the loop resets again to give each case a fresh start.
    uikit_testing::ResetToolkit();
    auto view = ViewWithSheet(PlainSheet(CGSizeMake(100, 1000)));
    view->setAnimationRepeatCount(c.repeat_count);
    // Leaves the layer's own rectangle at 0.9, so the 0.5 read in mid-run can come only from the
    // animation.
    view->seekToEnd();
    int completions = 0;
    view->startAnimatingWithCompletion([&completions] { ++completions; });
    ASSERT_NE(SpriteAnimation(*view), nullptr);
    EXPECT_EQ(SpriteAnimation(*view)->repeatCount(), c.want_repeat_count);

    const double sequences = c.repeat_count == 0 ? 50 : c.repeat_count;
    // Stops 0.55 of the way through the last pass: 5.5 of ten frames, which is inside the sixth,
    // with its top at 0.5. For three passes that is 25.5 frames after the start.
    MainRunLoop::Get().AdvanceBySeconds((sequences - 0.45) * sequence);
    EXPECT_TRUE(view->isAnimating());
    ExpectRectNear(ShownRect(*view), CGRectMake(0, 0.5, 1, 0.1));
    EXPECT_EQ(completions, 0);
    MainRunLoop::Get().AdvanceBySeconds(100 * sequence);
    EXPECT_EQ(view->isAnimating(), c.installed_after_end);
    EXPECT_EQ(completions, c.repeat_count == 0 ? 0 : 1);
    // Played once, the last frame stays; played three times, the contents
    // rectangle set before the start (the last frame, by the seek) returns.
    if (c.repeat_count != 0) {
      ExpectRectNear(ShownRect(*view), CGRectMake(0, 0.9, 1, 0.1));
    }
    if (c.repeat_count == 1) {
      // Holding the last frame takes both settings: one keeps the animation installed, the other
      // keeps its final value in effect. The rectangle alone would not prove it, as the seek had
      // already set the same 0.9.
      EXPECT_EQ(SpriteAnimation(*view)->fillMode(), kCAFillModeForwards);
      EXPECT_FALSE(SpriteAnimation(*view)->isRemovedOnCompletion());
    }

    view->stop();
    EXPECT_FALSE(view->isAnimating());
    // Completions run on the main run loop, so it is drained before the count. Endless play gets
    // its first completion from stop(); the finished cases must not get a second.
    MainRunLoop::Get().RunUntilIdle();
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(SpritedAnimationViewTest, SeeksShowTheFirstAndTheLastFrame) {
  auto view = ViewWithSheet(PlainSheet(CGSizeMake(100, 1000)));
  view->seekToEnd();
  ExpectRectNear(view->spriteLayer()->contentsRect(),
                 CGRectMake(0, 0.9, 1, 0.1));
  view->seekToBeginning();
  ExpectRectNear(view->spriteLayer()->contentsRect(), CGRectMake(0, 0, 1, 0.1));
}

TEST_F(SpritedAnimationViewTest, NewImageStopsAndShowsItsFirstFrame) {
  auto view = ViewWithSheet(PlainSheet(CGSizeMake(100, 1000)));
  view->startAnimatingWithCompletion(nullptr);
  view->setSpriteSheetImage(PlainSheet(CGSizeMake(50, 200)));
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->numberOfFrames(), 4);
  // Exact comparison works here because 50 / 200 = 0.25 has an exact binary form.
  EXPECT_EQ(view->spriteLayer()->contentsRect(), CGRectMake(0, 0, 1, 0.25));

  // A null image clears the stored sheet only.
  const id shown = view->spriteLayer()->contents();
  view->setSpriteSheetImage(nullptr);
  EXPECT_EQ(view->spriteSheetImage(), nullptr);
  EXPECT_EQ(view->numberOfFrames(), 4);
  EXPECT_EQ(view->spriteLayer()->contents(), shown);
}

TEST_F(SpritedAnimationViewTest, TintRecoloursEveryPixelAndKeepsItsAlpha) {
  auto view = ViewWithSheet(TwoFrameSheet());
  // Holding the first image keeps its address from being reused, so the pointer comparison below
  // really shows a new object.
  const std::shared_ptr<UIImage> original = view->spriteSheetImage();
  view->setTintColor(UIColor::colorWithRed(0, 0, 1, 1));
  const std::shared_ptr<UIImage> tinted = view->spriteSheetImage();
  ASSERT_NE(tinted, original);
  EXPECT_EQ(tinted->size(), CGSizeMake(20, 40));
  EXPECT_EQ(tinted->scale(), 2);  // The main screen's.
  EXPECT_EQ(view->spriteLayer()->contents(), tinted->CGImage());

  struct Probe {
    size_t x, y;  // Pixels of the tinted sheet (scale 2).
    uint8_t alpha;
  };
  // At scale 2 these are the points (5, 5) in the red frame, (5, 30) in the half-transparent green
  // and (15, 30) in the empty part. Alpha 0.5 of 255 rounds to 128.
  const Probe kProbes[] = {{10, 10, 255}, {10, 60, 128}, {30, 60, 0}};
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.y);
    const RGBA8 pixel = tinted->PixelAt(p.x, p.y);
    EXPECT_NEAR(pixel.a, p.alpha, 1);
    // A fully transparent pixel has no colour worth checking. Elsewhere blue is expected near 255
    // even at alpha 128, so the values are read as not premultiplied.
    if (p.alpha > 0) {
      EXPECT_EQ(pixel.r, 0);
      EXPECT_EQ(pixel.g, 0);
      EXPECT_NEAR(pixel.b, 255, 1);
    }
  }

  // Back to null, the sheet stays as last tinted.
  view->setTintColor(nullptr);
  EXPECT_EQ(view->spriteSheetImage(), tinted);
}

TEST_F(SpritedAnimationViewTest, SameTintObjectAgainDoesNothing) {
  auto view = ViewWithSheet(TwoFrameSheet());
  const std::shared_ptr<UIColor> blue = UIColor::colorWithRed(0, 0, 1, 1);
  view->setTintColor(blue);
  const std::shared_ptr<UIImage> tinted = view->spriteSheetImage();
  view->startAnimatingWithCompletion(nullptr);
  // One and a half frames in, which is the second of the two frames, with its top at 0.5.
  MainRunLoop::Get().AdvanceBySeconds(1.5 / 60);

  view->setTintColor(blue);
  EXPECT_EQ(view->spriteSheetImage(), tinted);
  EXPECT_TRUE(view->isAnimating());
  ExpectRectNear(ShownRect(*view), CGRectMake(0, 0.5, 1, 0.5));

  // An equal colour in another object is a new tint: it restarts idle.
  view->setTintColor(UIColor::colorWithRed(0, 0, 1, 1));
  EXPECT_NE(view->spriteSheetImage(), tinted);
  EXPECT_FALSE(view->isAnimating());
}

TEST_F(SpritedAnimationViewTest, TintedLastFrameMatchesItsGoldenImage) {
  auto view = ViewWithSheet(DotSheet());
  view->setFrame(CGRectMake(0, 0, 32, 32));
  // The view is clear by default; a white ground gives the half-alpha bar a fixed colour to blend
  // with.
  view->setBackgroundColor(UIColor::whiteColor());
  view->setTintColor(UIColor::colorWithRed(0.13, 0.59, 0.95, 1));
  view->seekToEnd();  // The dot at the bottom left.
  const std::shared_ptr<UIImage> shot = SnapshotView(view, 2);
  EXPECT_EQ(MatchGoldenImage(shot, "testdata/sprite_tinted_frame.png"), "");
}

TEST_F(SpritedAnimationViewTest, ASheetWithoutFramesLeavesTheRestOfTheTree) {
  auto root = Alloc<UIView>();
  root->initWithFrame(CGRectMake(0, 0, 40, 20));
  // 20 / 40 rounds down to no frames, so the frame share is infinite. The red sibling shows
  // whether drawing such a view disturbs what comes after it.
  auto view = ViewWithSheet(PlainSheet(CGSizeMake(40, 20)));  // No frames.
  view->setFrame(CGRectMake(0, 0, 20, 20));
  root->addSubview(view);
  auto sibling = Alloc<UIView>();
  sibling->initWithFrame(CGRectMake(20, 0, 20, 20));
  sibling->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
  root->addSubview(sibling);

  // At scale 1 pixels equal points, so the two probes are the centres of the sibling and of the
  // sprite view.
  const std::shared_ptr<UIImage> shot = SnapshotView(root, 1);
  const RGBA8 after = shot->PixelAt(30, 10);
  EXPECT_EQ(after.r, 255);
  EXPECT_EQ(after.g, 0);
  EXPECT_EQ(after.a, 255);
  EXPECT_EQ(shot->PixelAt(10, 10).a, 0) << "the view shows no frame";
}

}  // namespace
