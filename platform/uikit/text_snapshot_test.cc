/*
 * Checks how labels and buttons measure, wrap, align and draw text, and compares a whole view tree
 * with a stored image. MakeLabel and MakeScene build the inputs, and SnapshotView turns them into
 * images that InkColumns, a pixel loop or MatchGoldenImage judges. Text sizes are checked by
 * ranges or against other labels, not as exact font metrics. The two Snapshot cases share
 * MakeScene and one golden file, found relative to the working directory, so a visible change to
 * the scene needs a new golden image.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "platform/uikit/ca_layer.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/testing/toolkit_reset.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_controls.h"

namespace {

// Sets no frame: a caller that draws the label has to give it one first, while sizeThatFits works
// without.
std::shared_ptr<UILabel> MakeLabel(const std::string& text, CGFloat size) {
  auto label = New<UILabel>();
  label->setFont(UIFont::systemFontOfSize(size));
  label->setText(text);
  return label;
}

TEST(UILabel, SizeToFitMeasuresTheTextWithARealFont) {
  uikit_testing::ScopedToolkitReset reset;
  auto short_label = MakeLabel("Hi", 17);
  auto long_label = MakeLabel("Hi there", 17);
  auto big_label = MakeLabel("Hi", 34);
  for (auto* label : {short_label.get(), long_label.get(), big_label.get()}) {
    label->sizeToFit();
  }
  const CGSize hi = short_label->frame().size;
  // The bounds are loose enough for different fonts, but a height under 30 leaves no room for a
  // second line at 17 points.
  EXPECT_GT(hi.width, 10);
  EXPECT_GT(hi.height, 15);
  EXPECT_LT(hi.height, 30);
  EXPECT_GT(long_label->frame().size.width, 2 * hi.width);
  // 34 is twice 17, so both dimensions should double; 2 points of slack allow for rounding.
  EXPECT_NEAR(big_label->frame().size.width, 2 * hi.width, 2);
  EXPECT_NEAR(big_label->frame().size.height, 2 * hi.height, 2);
  EXPECT_EQ(short_label->intrinsicContentSize(), hi);
  // Same text and size as long_label, so only the weight can make it wider. This shows that
  // measuring uses the font that was set.
  auto bold = New<UILabel>();
  bold->setFont(UIFont::boldSystemFontOfSize(17));
  bold->setText("Hi there");
  EXPECT_GT(bold->sizeThatFits({1000, 1000}).width,
            long_label->sizeThatFits({1000, 1000}).width);
}

TEST(UILabel, WrapsToAWidthWhenLinesAreUnlimited) {
  uikit_testing::ScopedToolkitReset reset;
  const std::string text =
      "Put your phone in the viewer and look around to explore the world "
      "that opens up in front of you.";
  auto label = MakeLabel(text, 15);
  // Measured before the line limit is changed, while the label still keeps to one line; the
  // heights below are compared with this one.
  const CGSize one_line = label->sizeThatFits({200, 10000});
  // 0 means no limit on the number of lines.
  label->setNumberOfLines(0);
  const CGSize wrapped = label->sizeThatFits({200, 10000});
  const CGSize narrower = label->sizeThatFits({100, 10000});
  EXPECT_GT(one_line.width, 200) << "one line does not wrap";
  EXPECT_LE(wrapped.width, 200);
  EXPECT_GE(wrapped.height, 3 * one_line.height);
  EXPECT_GT(narrower.height, wrapped.height);
  // The text needs at least three lines at this width, as checked above, so the limit of 2 is what
  // decides the height here.
  label->setNumberOfLines(2);
  const CGSize two_lines = label->sizeThatFits({200, 10000});
  EXPECT_NEAR(two_lines.height, 2 * one_line.height, 2);
  EXPECT_EQ(label->sizeThatFits({200, 20}).height, 20) << "height bounds it";
}

// Returns the first and one past the last column of `image` with ink in
// rows `top` to the bottom.
std::pair<size_t, size_t> InkColumns(const UIImage& image, size_t top) {
  const size_t width = image.CGImage()->width();
  const size_t height = image.CGImage()->height();
  // Starts as an empty range, so an image without ink returns first = width and last = 0. Callers
  // can tell this by first not being less than last.
  size_t first = width, last = 0;
  for (size_t x = 0; x < width; ++x) {
    for (size_t y = top; y < height; ++y) {
      // Ink is judged by opacity alone, so the view must have a transparent background. The
      // threshold skips faint pixels such as the soft edges of glyphs.
      if (image.PixelAt(x, y).a > 64) {
        first = std::min(first, x);
        last = x + 1;
      }
    }
  }
  return {first, last};
}

TEST(UILabel, LeftAndRightAlignmentsHoldForRightToLeftText) {
  uikit_testing::ScopedToolkitReset reset;
  // Left and right are absolute here: a label that took left to mean the start of the text would
  // put the Hebrew rows on the wrong side. The wrapped row needs its short last line, because a
  // line that fills the width looks the same under either alignment.
  const struct {
    const char* name;
    std::string text;
    NSTextAlignment alignment;
    bool at_left;
  } kCases[] = {
      {"Hebrew, left", "\u05e9\u05dc\u05d5\u05dd", NSTextAlignmentLeft, true},
      {"Hebrew, right", "\u05e9\u05dc\u05d5\u05dd", NSTextAlignmentRight,
       false},
      {"Latin, left", "Hello", NSTextAlignmentLeft, true},
      {"Latin, right", "Hello", NSTextAlignmentRight, false},
      {"Hebrew wrapped, left",
       "\u05e9\u05dc\u05d5\u05dd \u05e9\u05dc\u05d5\u05dd "
       "\u05e9\u05dc\u05d5\u05dd \u05e9\u05dc\u05d5\u05dd "
       "\u05e9\u05dc\u05d5\u05dd \u05e9\u05dc\u05d5\u05dd",
       NSTextAlignmentLeft, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto label = MakeLabel(c.text, 17);
    label->setNumberOfLines(0);
    label->setTextAlignment(c.alignment);
    // The height is measured at the same width as the frame below, so all wrapped lines fit into
    // the frame and the last one is drawn.
    const CGFloat height = label->sizeThatFits({200, 1000}).height;
    label->setFrame(CGRectMake(0, 0, 200, height));
    // The last line: the lower half of the text when it takes two.
    const size_t top = height > 30 ? static_cast<size_t>(height / 2) : 0;
    // At scale 1 a pixel column is one point, so the limits below read directly against the
    // label's width of 200.
    const auto [first, last] = InkColumns(*SnapshotView(label, 1), top);
    ASSERT_LT(first, last) << "drawn";
    // Both ends are checked: the ink must touch its own side and stay at least 50 columns away
    // from the other, so text stretched over the whole width fails too.
    if (c.at_left) {
      EXPECT_LT(first, 5u);
      EXPECT_LT(last, 150u);
    } else {
      EXPECT_GT(first, 50u);
      EXPECT_GT(last, 195u);
    }
  }
}

TEST(UILabel, AnAttributeRangeSplittingACharacterCoversAllOfIt) {
  uikit_testing::ScopedToolkitReset reset;
  // "\u00c7a \u00e7a": each cedilla letter takes bytes 0-1 and 4-5. A bold
  // range from byte 1 to byte 5 splits both; the first letter, whose last byte
  // it holds, is bold and the second, whose last byte it leaves out, is not.
  const std::string text = "\u00c7a \u00e7a";
  // Builds the same label each time with only the bold range changed, so any difference between
  // two results comes from that range.
  auto styled = [&text](NSRange bold) {
    auto attributed = std::make_shared<NSMutableAttributedString>();
    attributed->initWithString(text);
    attributed->addAttribute(NSFontAttributeName,
                             UIFont::boldSystemFontOfSize(17), bold);
    auto label = MakeLabel("", 17);
    label->setAttributedText(attributed);
    label->setFrame(CGRectMake(0, 0, 80, 30));
    return label;
  };
  auto split = styled(NSMakeRange(1, 4));
  // The reference covers bytes 0 to 3: the whole first letter, the plain "a" and the space. The
  // split range has the same length but starts one byte later, inside the first letter, and ends
  // inside the second.
  auto whole = styled(NSMakeRange(0, 4));
  EXPECT_EQ(split->sizeThatFits({1000, 1000}),
            whole->sizeThatFits({1000, 1000}));
  std::shared_ptr<UIImage> got = SnapshotView(split, 1);
  std::shared_ptr<UIImage> want = SnapshotView(whole, 1);
  // Equal sizes could still hide bold on the wrong letter, so the pixels are compared too, with no
  // tolerance. The loops cover the 80 x 30 frame at scale 1.
  size_t differing = 0;
  for (size_t y = 0; y < 30; ++y) {
    for (size_t x = 0; x < 80; ++x) {
      const RGBA8 a = got->PixelAt(x, y);
      const RGBA8 b = want->PixelAt(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST(UIButton, SizesToItsTitleAndImageAndSendsActions) {
  uikit_testing::ScopedToolkitReset reset;
  auto button = UIButton::buttonWithType(UIButtonTypeSystem);
  button->setTitle("Get a viewer", UIControlStateNormal);
  button->setContentEdgeInsets({4, 8, 4, 8});
  button->sizeToFit();
  // The insets are top, left, bottom, right, so they add 8 + 8 = 16 to the width and 4 + 4 = 8 to
  // the height. Measuring with a 15-point label also pins the font size of the button's title.
  const CGSize title = MakeLabel("Get a viewer", 15)->intrinsicContentSize();
  EXPECT_EQ(button->frame().size,
            CGSizeMake(title.width + 16, title.height + 8));
  EXPECT_EQ(button->titleForState(UIControlStateHighlighted), "Get a viewer")
      << "a state without a title uses the normal one";

  struct Target : NSObject {
    void didTap(const id& sender) { senders.push_back(sender); }
    std::vector<id> senders;
  };
  auto target = New<Target>();
  button->addTarget(target, &Target::didTap, UIControlEventTouchUpInside);
  // The target is registered for another event only, so this one must not reach it.
  button->sendActionsForControlEvents(UIControlEventTouchDown);
  EXPECT_TRUE(target->senders.empty());
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // An ASSERT, because the next line would index an empty vector.
  ASSERT_EQ(target->senders.size(), 1u);
  EXPECT_EQ(target->senders[0], button);
  target.reset();  // Targets are weak: a gone target is skipped.
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

TEST(UIButton, ATitleTooWideForTheButtonLosesItsMiddle) {
  uikit_testing::ScopedToolkitReset reset;
  // The parent is wider than the button, so a title that spilled over either edge would leave ink
  // in the snapshot instead of being cut off by the image.
  auto parent = New<UIView>();
  parent->setFrame(CGRectMake(0, 0, 200, 30));
  auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setTitle("Choose who may see the album", UIControlStateNormal);
  button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  button->setFrame(CGRectMake(70, 0, 60, 30));
  parent->addSubview(button);
  const auto [first, last] = InkColumns(*SnapshotView(parent, 1), 0);
  // The button covers columns 70 to 129. `last` is one past the final inked column, so 130 is
  // still inside.
  EXPECT_GE(first, 70u);
  EXPECT_LE(last, 130u);
  // More than 40 of the 60 columns must be in use, which rules out a title that was dropped or cut
  // down to a few letters.
  EXPECT_GT(last - first, 40u) << "it fills the button";
  EXPECT_GT(button->sizeThatFits(CGSizeZero).width, 150)
      << "while it fits the whole title";
}

// A small view tree with what the kit's screens use: a window background, a
// rounded card with a shadow, text, an even-odd shape layer, a tinted
// template image, a faded view and a clipped child.
std::shared_ptr<UIWindow> MakeScene() {
  auto window = Alloc<UIWindow>();
  window->initWithFrame(CGRectMake(0, 0, 160, 100));
  window->setBackgroundColor(
      UIColor::colorWithRed(69 / 255.0, 90 / 255.0, 100 / 255.0, 1));
  auto card = Alloc<UIView>();
  card->initWithFrame(CGRectMake(10, 10, 90, 50));
  card->setBackgroundColor(UIColor::whiteColor());
  card->layer()->setCornerRadius(6);
  card->layer()->setShadowColor(UIColor::blackColor());
  card->layer()->setShadowOpacity(0.5);
  card->layer()->setShadowOffset({0, 3});
  card->layer()->setShadowRadius(4);
  // Must stay the first subview: the test that looks for differences moves subviews()[0] and means
  // this card.
  window->addSubview(card);
  auto label = Alloc<UILabel>();
  label->initWithFrame(CGRectMake(8, 4, 80, 20));
  label->setFont(UIFont::boldSystemFontOfSize(13));
  label->setTextColor(UIColor::colorWithWhite(0.13, 1));
  label->setText("Corvala");
  card->addSubview(label);
  auto caption = Alloc<UILabel>();
  caption->initWithFrame(CGRectMake(8, 24, 80, 22));
  caption->setFont(UIFont::systemFontOfSize(8));
  caption->setNumberOfLines(0);
  caption->setText("A headless toolkit, drawn with Cairo");
  card->addSubview(caption);

  auto ring = CAShapeLayer::layer();
  ring->setFrame(CGRectMake(110, 10, 40, 40));
  CGMutablePathRef path = CGPathCreateMutable();
  CGPathAddPath(
      path, nullptr,
      CGPathCreateWithRoundedRect(CGRectMake(0, 0, 40, 40), 20, 20, nullptr));
  CGPathAddPath(
      path, nullptr,
      CGPathCreateWithRoundedRect(CGRectMake(10, 10, 20, 20), 10, 10, nullptr));
  ring->setPath(path);
  // The inner circle lies within the outer one, so its points are enclosed twice and the even-odd
  // rule leaves them empty. With radii of 20 and 10 this gives a ring 10 points wide.
  ring->setFillRule(kCAFillRuleEvenOdd);
  ring->setFillColor(UIColor::orangeColor());
  window->layer()->addSublayer(ring);

  UIGraphicsBeginImageContextWithOptions({16, 16}, false, 2);
  // The colour itself does not show: a template image gives only its alpha, and the image view's
  // white tint replaces the black.
  UIColor::blackColor()->setFill();
  UIBezierPath::bezierPathWithRoundedRect(CGRectMake(2, 2, 12, 12), 3)->fill();
  auto glyph =
      UIGraphicsGetImageFromCurrentImageContext()->imageWithRenderingMode(
          UIImageRenderingModeAlwaysTemplate);
  // Comes after the image was taken, as there is no current image to read once the context has
  // ended.
  UIGraphicsEndImageContext();
  auto image_view = Alloc<UIImageView>();
  image_view->initWithImage(glyph);
  image_view->setCenter({130, 75});
  image_view->setTintColor(UIColor::whiteColor());
  window->addSubview(image_view);

  auto faded = Alloc<UIView>();
  faded->initWithFrame(CGRectMake(10, 70, 40, 20));
  faded->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
  faded->setAlpha(0.5);
  window->addSubview(faded);
  auto clip = Alloc<UIView>();
  clip->initWithFrame(CGRectMake(60, 70, 40, 20));
  clip->setClipsToBounds(true);
  clip->setBackgroundColor(UIColor::colorWithWhite(0.9, 1));
  auto inner = Alloc<UIView>();
  // Reaches beyond its 40 x 20 parent on purpose: only the 20 x 10 corner from (20, 10) may show,
  // and the rest is there to be clipped.
  inner->initWithFrame(CGRectMake(20, 10, 40, 40));
  inner->setBackgroundColor(UIColor::colorWithRed(0, 0.5, 1, 1));
  clip->addSubview(inner);
  window->addSubview(clip);
  // Covers the whole window and is added last, so drawing it by mistake would turn the snapshot
  // black.
  auto hidden = Alloc<UIView>();
  hidden->initWithFrame(window->bounds());
  hidden->setBackgroundColor(UIColor::blackColor());
  hidden->setHidden(true);
  window->addSubview(hidden);
  return window;
}

TEST(Snapshot, SmallViewTreeMatchesItsGoldenImage) {
  uikit_testing::ScopedToolkitReset reset;
  std::shared_ptr<UIWindow> window = MakeScene();
  std::shared_ptr<UIImage> shot = SnapshotView(window, 2);
  ASSERT_NE(shot, nullptr);
  // The window is 160 points wide, at 2 pixels per point.
  EXPECT_EQ(shot->CGImage()->width(), 320u);
  EXPECT_EQ(MatchGoldenImage(shot, "testdata/view_tree.png"), "");
}

TEST(Snapshot, GoldenComparisonReportsRealDifferences) {
  // With the variable at 1, MatchGoldenImage would store the altered scene as the golden image
  // rather than report a difference.
  if (std::getenv("CORVALA_UPDATE_GOLDEN") != nullptr) {
    GTEST_SKIP() << "compares only";
  }
  uikit_testing::ScopedToolkitReset reset;
  std::shared_ptr<UIWindow> window = MakeScene();
  // The card's centre was (55, 35), so it moves 5 points each way, or 10 pixels at scale 2. That
  // shifts its edges, shadow and text far beyond the tolerated share.
  window->subviews()[0]->setCenter({60, 40});  // Move the card.
  const std::string report =
      MatchGoldenImage(SnapshotView(window, 2), "testdata/view_tree.png");
  EXPECT_NE(report.find("pixels differ"), std::string::npos) << report;
  // At scale 1 the image is 160 x 100 against the stored 320 x 200, so the report is about the
  // size and no pixels are compared.
  EXPECT_NE(MatchGoldenImage(SnapshotView(window, 1), "testdata/view_tree.png")
                .find("size"),
            std::string::npos);
  // Both failed matches write to this same path, so one removal clears up after the two.
  std::remove("testdata/view_tree.png.actual.png");
}

}  // namespace
