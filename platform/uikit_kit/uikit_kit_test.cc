/*
 * Drives the kit's message view, keyboard watcher, resources, animation curves, colour groups,
 * buttons and onboarding modules, and checks what they report, lay out and draw. The tests share a
 * fixture that resets the kit's global state around each test body and records the dismissals its
 * views report. Fake messages and actions feed the view through its display interfaces, so the
 * real message module is not needed. Time moves when a test advances the main run loop, which lets
 * delays and half-finished animations be checked at exact moments.
 */
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/cg_context.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit_kit/kit_modules.h"
#include "platform/uikit_kit/kit_values.h"
#include "platform/uikit_kit/pvx_functions.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"
#include "platform/uikit_kit/pvx_message_view.h"
#include "platform/uikit_kit/pvx_resources.h"
#include "platform/uikit_kit/pvx_typography.h"
#include "platform/uikit_kit/testing/kit_reset.h"
#include "platform/uikit_kit/utl_image_utils.h"
#include "platform/uikit_kit/znt_material.h"

namespace {

using ::testing::ElementsAre;

// An action whose identifier is built from its title ("Undo" gives "id.Undo"), so a test can tell
// which action a button was made from.
class FakeAction : public NSObject, public PVXHUDMessageActionDisplay {
 public:
  explicit FakeAction(std::string title) : title_(std::move(title)) {}
  FakeAction() = delete;
  std::string title() const override { return title_; }
  std::string accessibilityIdentifier() const override {
    return "id." + title_;
  }

 private:
  std::string title_;
};

// A message whose text, picture and actions are plain fields. Fill them before handing the message
// to a view, because initWithMessage builds the content from them.
class FakeMessage : public NSObject, public PVXHUDMessageDisplay {
 public:
  std::shared_ptr<NSAttributedString> attributedText() const override {
    return text;
  }
  std::shared_ptr<UIColor> backgroundColor() const override {
    return PVXResources::sharedInstance()->hudBackgroundColor();
  }
  std::shared_ptr<UIColor> buttonTextColor() const override {
    return ZNTColorGroup::blueColors()->lighterColor();
  }
  std::shared_ptr<UIColor> highlightedButtonTextColor() const override {
    // Views built from this class get a null highlighted colour and have to cope with it.
    return nullptr;
  }
  NSInteger textAlignment() const override {
    // The alignment follows the actions: a message with none is centred, and one with {"Undo"} is
    // left-aligned.
    return actions.empty() ? NSTextAlignmentCenter : NSTextAlignmentLeft;
  }
  std::shared_ptr<UIImage> image() const override { return picture; }
  NSInteger displayType() const override { return 0; }
  std::vector<std::shared_ptr<PVXHUDMessageActionDisplay>> displayedActions()
      const override {
    // The range constructor converts each pointer to the interface type but keeps pointing at the
    // same object, so tests can compare a reported action with an entry of `actions` by pointer.
    return {actions.begin(), actions.end()};
  }

  std::shared_ptr<NSAttributedString> text;
  // Null unless a test sets it; the message then has no image.
  std::shared_ptr<UIImage> picture;
  std::vector<std::shared_ptr<FakeAction>> actions;
};

// Builds a message with one action per title, in order. The first "viewer" in the text is marked
// bold; in "Insert your phone into the viewer" it starts at 27, so the range is 27 to 32. Keep the
// text before it ASCII: find returns a byte offset, which equals the character offset only then.
std::shared_ptr<FakeMessage> MakeMessage(
    const std::string& text, const std::vector<std::string>& actions) {
  auto message = New<FakeMessage>();
  auto attributed = std::make_shared<NSMutableAttributedString>();
  attributed->initWithString(text);
  const size_t bold = text.find("viewer");
  if (bold != std::string::npos) {
    attributed->addAttribute("PVXHUDMessageBoldAttributeName",
                             NSNumber::numberWithBool(true),
                             NSMakeRange(bold, 6));
  }
  message->text = attributed;
  for (const auto& title : actions) {
    message->actions.push_back(std::make_shared<FakeAction>(title));
  }
  return message;
}

// One call of the dismiss handler: its two arguments and the run loop's time, cut down from
// nanoseconds to whole milliseconds.
struct Dismissal {
  bool user_initiated;
  std::shared_ptr<PVXHUDMessageActionDisplay> action;
  int64_t at_ms;
};

class KitTest : public ::testing::Test {
 protected:
  // Makes a view whose handler appends to dismissals_. The handler captures the fixture by raw
  // pointer, so the view must not be dismissed after the fixture is gone.
  std::shared_ptr<PVXHUDMessageViewDefault> MakeView(
      const std::shared_ptr<FakeMessage>& message) {
    auto view = Alloc<PVXHUDMessageViewDefault>();
    view->initWithMessage(
        message, [this](bool user_initiated,
                        const std::shared_ptr<PVXHUDMessageActionDisplay>& a) {
          dismissals_.push_back(
              {user_initiated, a, MainRunLoop::Get().now_ns() / 1000000});
        });
    return view;
  }

  // Declared first, so the kit is reset before the other member is made and again after it is
  // destroyed.
  uikit_kit_testing::ScopedKitReset reset_;
  std::vector<Dismissal> dismissals_;
};

TEST_F(KitTest, MessageViewCallsItsHandlerWithTheValuesItWasDismissedWith) {
  auto message = MakeMessage("Saved", {"Undo", "Open"});
  auto view = MakeView(message);
  EXPECT_EQ(view->message(), message);
  EXPECT_TRUE(view->shouldWaitForDismissalDuringVoiceover());
  EXPECT_FALSE(view->isDismissing());
  // The flag is set by hand here, and the dismissals below still have to reach the handler.
  view->setDismissing(true);
  EXPECT_TRUE(view->isDismissing());

  struct Case {
    std::shared_ptr<PVXHUDMessageActionDisplay> action;
    bool user_initiated;
  };
  // No action without the user, no action by the user, and an action by the user. The third takes
  // the second action, so a view that reported its first one regardless would fail.
  const Case kCases[] = {
      {nullptr, false}, {nullptr, true}, {message->actions[1], true}};
  for (const Case& c : kCases) {
    dismissals_.clear();
    // Read before the dismissal, so the delay can be checked exactly: a dismissal at 200 ms must
    // be reported at 300 ms. The step of 0.1 s ends just when the handler is due, so work due at
    // the end of a step has to run within it.
    const int64_t start = MainRunLoop::Get().now_ns() / 1000000;
    view->dismissWithAction(c.action, c.user_initiated);
    EXPECT_TRUE(dismissals_.empty()) << "it animates first";
    MainRunLoop::Get().AdvanceBySeconds(0.1);
    ASSERT_EQ(dismissals_.size(), 1u);
    EXPECT_EQ(dismissals_[0].user_initiated, c.user_initiated);
    EXPECT_EQ(dismissals_[0].action, c.action);
    EXPECT_EQ(dismissals_[0].at_ms, start + 100);
  }

  // Its action buttons dismiss it, user-initiated, with their action.
  dismissals_.clear();
  ASSERT_EQ(view->actionButtons().size(), 2u);
  EXPECT_EQ(view->actionButtons()[0]->accessibilityIdentifier(), "id.Undo");
  // Sends the event a finished tap would send, so the path through the button's target to the
  // dismissal is covered too.
  view->actionButtons()[0]->sendActionsForControlEvents(
      UIControlEventTouchUpInside);
  MainRunLoop::Get().AdvanceBySeconds(0.1);
  ASSERT_EQ(dismissals_.size(), 1u);
  EXPECT_TRUE(dismissals_[0].user_initiated);
  EXPECT_EQ(dismissals_[0].action, message->actions[0]);
}

TEST_F(KitTest, MessageViewWithoutActionsNeedNotWaitAndWrapsItsText) {
  auto view = MakeView(MakeMessage(
      "A long message that needs more than one line when the view is "
      "narrow, as it is on a small phone held upright",
      {}));
  EXPECT_FALSE(view->shouldWaitForDismissalDuringVoiceover());
  EXPECT_EQ(view->maximumWidth(), 568);
  // The height passed in is 0 and does not limit the answer. A width of 1000 is cut to the maximum
  // of 568, while 320 is below it and is kept.
  const CGSize wide = view->sizeThatFits({1000, 0});
  const CGSize narrow = view->sizeThatFits({320, 0});
  EXPECT_EQ(wide.width, 568) << "never wider than its maximum";
  EXPECT_EQ(narrow.width, 320);
  EXPECT_GT(narrow.height, wide.height);
  // With no width to go by, the intrinsic size is the size at the maximum width.
  EXPECT_EQ(view->intrinsicContentSize(), wide);
}

TEST_F(KitTest, MessageViewDrawsTextImageAndButtons) {
  auto message = MakeMessage("Insert your phone into the viewer", {"Got it"});
  // A radius of 12 on a 24-point square gives a full circle. The context is not opaque, so the
  // corners stay transparent and the view's background shows through them.
  UIGraphicsBeginImageContextWithOptions({24, 24}, false, 2);
  ZNTColorGroup::blueColors()->accentColor()->setFill();
  UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 24, 24), 12)->fill();
  message->picture = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  auto view = MakeView(message);
  // The height is the one the content needs at a width of 320, so nothing is squeezed in this
  // picture.
  view->setFrame({{0, 0}, view->sizeThatFits({320, 0})});
  EXPECT_EQ(
      MatchGoldenImage(SnapshotView(view, 2), "testdata/message_view.png"), "");
}

TEST_F(KitTest, MessageViewKeepsItsActionsInsideALowView) {
  const std::string kLong =
      "Your photos are being uploaded to the shared album, which may take a "
      "while on a slow connection; keep the app open until it is done, or "
      "come back later to see how far it got. Photos taken meanwhile join "
      "the upload when it is their turn";
  const std::string kWideTitle =
      "Open the settings of the shared album to choose who may see it";
  // Each case is laid out 375 wide. `text_gives_way` says whether the text must be cut to a number
  // of lines; in the third case the titles are too wide but the text is short, so the text stays
  // whole.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> actions;
    CGFloat height;  // 0: the height that fits.
    bool text_gives_way;
  } kCases[] = {
      {"long text, two actions", kLong, {"Undo", "Open"}, 80, true},
      {"long text, no action", kLong, {}, 80, true},
      {"a title wider than the view", "Shared", {kWideTitle, "OK"}, 80, false},
      {"short text at its height", "Saved", {"Undo"}, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto view = MakeView(MakeMessage(c.text, c.actions));
    // Measured before the frame is set; used as the height when the case gives 0.
    const CGSize fits = view->sizeThatFits({375, 0});
    view->setFrame(
        CGRectMake(0, 0, 375, c.height > 0 ? c.height : fits.height));
    // Setting the frame does not place the subviews at once; this runs the pending layout before
    // the frames are read.
    view->layoutIfNeeded();
    const CGRect bounds = view->bounds();
    // Relies on the text label being the view's first subview. Adding another subview before it
    // makes the cast give null and stops the test here.
    const std::shared_ptr<UILabel> label =
        ObjectAs<UILabel>(view->subviews().at(0));
    ASSERT_NE(label, nullptr);
    const CGRect text = label->frame();
    EXPECT_LE(CGRectGetMaxY(text), CGRectGetMaxY(bounds));
    // A line count of 0 means no limit, so cut text shows as 1 or more. Its frame must then be as
    // high as the label needs for that many lines; a frame ending halfway through a line would
    // differ.
    if (c.text_gives_way) {
      EXPECT_GE(label->numberOfLines(), 1) << "the text gives way";
      EXPECT_EQ(text.size.height,
                label->sizeThatFits({text.size.width, 0}).height)
          << "in whole lines";
    } else {
      EXPECT_EQ(label->numberOfLines(), 0);
    }
    // Does nothing for the case without actions, which checks the text alone.
    for (const auto& button : view->actionButtons()) {
      const CGRect frame = button->frame();
      EXPECT_GE(frame.origin.x, kit_values::kMessagePadding);
      EXPECT_LE(CGRectGetMaxX(frame), 375 - kit_values::kMessagePadding);
      EXPECT_LE(CGRectGetMaxY(frame), CGRectGetMaxY(bounds));
      EXPECT_GE(frame.origin.y, CGRectGetMaxY(text)) << "below the text";
      EXPECT_GT(frame.size.width, 0);
    }
  }
  // Of two buttons too wide together, the narrow one keeps its width.
  auto view = MakeView(MakeMessage("Shared", {kWideTitle, "OK"}));
  view->setFrame(CGRectMake(0, 0, 375, 80));
  view->layoutIfNeeded();
  // "OK" keeps the width it asks for and the wide button gets the rest. Together they fill 375
  // less the padding on both sides, so no gap is left between them.
  const auto& ok = view->actionButtons().at(1);
  EXPECT_EQ(ok->frame().size.width, ok->sizeThatFits(CGSizeZero).width);
  EXPECT_EQ(
      ok->frame().size.width + view->actionButtons()[0]->frame().size.width,
      375 - 2 * kit_values::kMessagePadding);

  // The text ends in an ellipsis above the buttons; the wide title loses its
  // middle.
  auto squeezed = MakeView(MakeMessage(kLong, {"Undo", kWideTitle}));
  squeezed->setFrame(CGRectMake(0, 0, 375, 80));
  EXPECT_EQ(MatchGoldenImage(SnapshotView(squeezed, 2),
                             "testdata/message_view_squeezed.png"),
            "");
}

TEST_F(KitTest, KeyboardWatcherPostsTheThreeNotificationsWithTimings) {
  auto watcher = PVXKeyboardWatcher::sharedKeyboardWatcher();
  auto listener = New<NSObject>();
  // What one notification carried, plus the watcher's offset at the moment it was delivered.
  struct Heard {
    std::string name;
    double duration;
    NSInteger curve;
    CGRect frame;
    CGFloat offset;
  };
  std::vector<Heard> heard;
  for (const auto& name :
       {PVXKeyboardWatcherKeyboardWillShowNotification,
        PVXKeyboardWatcherKeyboardWillChangeFrameNotification,
        PVXKeyboardWatcherKeyboardWillHideNotification}) {
    // Passing the watcher as the sender limits this to its own posts. The block writes to `heard`
    // by reference, so the simulated events must come while `heard` is alive.
    NSNotificationCenter::defaultCenter()->addObserver(
        listener,
        [&heard, watcher](const std::shared_ptr<NSNotification>& n) {
          const auto& info = n->userInfo();
          heard.push_back(
              {n->name(),
               info->objectForKeyAs<NSNumber>(
                       UIKeyboardAnimationDurationUserInfoKey)
                   ->doubleValue(),
               info->objectForKeyAs<NSNumber>(
                       UIKeyboardAnimationCurveUserInfoKey)
                   ->integerValue(),
               info->objectForKeyAs<NSValue>(UIKeyboardFrameEndUserInfoKey)
                   ->CGRectValue(),
               watcher->keyboardOffset()});
        },
        name, watcher.get());
  }
  watcher->SimulateKeyboardWillShow(216, 0.25, UIViewAnimationCurveEaseInOut);
  watcher->SimulateKeyboardWillChangeFrame(250, 0.1,
                                           UIViewAnimationCurveEaseOut);
  watcher->SimulateKeyboardWillHide(0.3, UIViewAnimationCurveEaseIn);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].name, PVXKeyboardWatcherKeyboardWillShowNotification);
  EXPECT_EQ(heard[0].duration, 0.25);
  // The keyboard sits at the bottom of the screen: 451 + 216 = 667.
  EXPECT_EQ(heard[0].frame, CGRectMake(0, 451, 375, 216));
  EXPECT_EQ(heard[0].offset, 216) << "the offset is set before the post";
  EXPECT_EQ(heard[1].curve, UIViewAnimationCurveEaseOut);
  EXPECT_EQ(heard[1].offset, 250);
  EXPECT_EQ(heard[2].name, PVXKeyboardWatcherKeyboardWillHideNotification);
  EXPECT_EQ(heard[2].offset, 0);
  EXPECT_EQ(heard[2].frame.size.height, 0);
}

TEST_F(KitTest, ResourcesComeFromTheNamedBundle) {
  // Set before the lookups, which find their bundles under this root.
  PlatformSettings::Current().resources_root = "testdata/resources";
  auto resources = PVXResources::sharedInstance();
  EXPECT_EQ(resources->stringForKey("PalvexKitCoreAccessibilityNavigateBack",
                                    kit_values::kCoreBundleName),
            "Navigate back");
  EXPECT_EQ(resources->stringForKey("Unknown", kit_values::kCoreBundleName),
            "Unknown");
  EXPECT_EQ(resources->stringForKey("Key", "Missing.bundle"), "Key");
  EXPECT_EQ(
      resources->imageWithResourceName("none", kit_values::kCoreBundleName),
      nullptr);
  // A bundle name that steps out of the root gives null, as a missing bundle does.
  EXPECT_EQ(resources->imageWithResourceName("x", "../elsewhere"), nullptr);
  EXPECT_GT(resources->hudBackgroundColor()->alpha(), 0.9);
  EXPECT_GT(resources->colorForHighlightState()->alpha(), 0);
}

TEST_F(KitTest, HelpersFollowTheDeviceAndTheViewTree) {
  EXPECT_FALSE(PVXIsPad());
  EXPECT_FALSE(UTLIsPad());
  // The helpers must follow a change of device made after they were first called, so they cannot
  // keep their first answer.
  PlatformSettings::Current().idiom = UIUserInterfaceIdiomPad;
  EXPECT_TRUE(PVXIsPad());
  EXPECT_TRUE(UTLIsPad());
  struct Case {
    NSUInteger curve;
    UIViewAnimationOptions want;
  };
  // The curve's number moves up 16 bits, where the animation options hold the curve: 3 becomes 3
  // << 16, or 196608. 7 lies beyond the four named curves and must pass through unchanged.
  for (const Case& c :
       {Case{0, 0}, Case{1, 1 << 16}, Case{3, 3 << 16}, Case{7, 7 << 16}}) {
    EXPECT_EQ(PVXAnimationOptionsFromAnimationCurve(c.curve), c.want);
  }
  // A plain view refuses to become first responder, so the test needs one that accepts.
  struct Field : UIView {
    bool canBecomeFirstResponder() const override { return true; }
  };
  auto root = New<UIView>();
  auto branch = New<UIView>();
  auto field = New<Field>();
  // An empty sibling comes first and the field sits two levels down, so the search has to go past
  // a fruitless child and descend into the next.
  root->addSubview(New<UIView>());
  root->addSubview(branch);
  branch->addSubview(field);
  EXPECT_EQ(pvx_findFirstResponder(root), nullptr);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(pvx_findFirstResponder(root), field);
  // The field is still first responder here, but it is not in this tree, so the search must find
  // nothing.
  EXPECT_EQ(pvx_findFirstResponder(New<UIView>()), nullptr);
  field->resignFirstResponder();
  EXPECT_EQ(pvx_findFirstResponder(root), nullptr);
}

TEST_F(KitTest, CurvesFiveAndSixDecelerateAndAccelerate) {
  auto enter =
      ZNTTimingFunctionForAnimationCurve(ZNTAnimationCurveDeceleration);
  auto leave =
      ZNTTimingFunctionForAnimationCurve(ZNTAnimationCurveAcceleration);
  // At 30% of the time the decelerating curve is past half way, while the accelerating one has
  // barely begun.
  EXPECT_GT(enter->Evaluate(0.3), 0.5);
  EXPECT_LT(leave->Evaluate(0.3), 0.15);
  // Receives x and y. Index 2 is the curve's second control point; 0 and 3 are its fixed ends.
  float point[2];
  enter->getControlPointAtIndex(2, point);
  EXPECT_FLOAT_EQ(point[0], 0.2f);

  // znt_animateWithDuration animates along the curve.
  auto view = New<UIView>();
  bool finished = false;
  znt_animateWithDuration(
      0.15000000596046448, ZNTAnimationCurveAcceleration,
      [&] { view->setAlpha(0); }, [&](bool f) { finished = f; });
  // 45 ms is 0.3 of the 150 ms animation, so the opacity on screen should have fallen by the
  // curve's value at 0.3. The presentation layer is read because it holds the value in flight,
  // while the view's own alpha is already the final one.
  MainRunLoop::Get().AdvanceBy(std::chrono::microseconds(45000));
  EXPECT_NEAR(view->layer()->presentationLayer()->opacity(),
              1 - leave->Evaluate(0.3), 1e-3);
  // Brings the total to 245 ms, past the end, so the completion block has run. Both blocks capture
  // locals by reference, so the animation must finish within this test.
  MainRunLoop::Get().AdvanceBySeconds(0.2);
  EXPECT_TRUE(finished);
  EXPECT_FLOAT_EQ(kZNTShadowElevationDialog, 24);
}

TEST_F(KitTest, ColorGroupsAndButtons) {
  auto grey = ZNTColorGroup::greyColors();
  EXPECT_EQ(grey->regularColor(), grey->colorWithTone(5));
  EXPECT_EQ(grey->lighterColor(), grey->colorWithTone(3));
  // A tone past the end is held at the last one, so 42 gives tone 9. Tones run from light to dark,
  // as the next check shows for the red part.
  EXPECT_EQ(grey->colorWithTone(42), grey->colorWithTone(9));
  EXPECT_GT(grey->colorWithTone(0)->red(), grey->colorWithTone(9)->red());

  auto fab =
      ZNTButton::floatingButtonWithColorGroup(PrimaryActionColorGroup(), false);
  fab->setEnabledBackgroundColor(PrimaryActionColorGroup()->accentColor());
  fab->sizeToFit();
  EXPECT_EQ(fab->frame().size, CGSizeMake(56, 56));
  EXPECT_EQ(fab->backgroundColor(), PrimaryActionColorGroup()->accentColor());
  auto mini = ZNTButton::floatingButtonWithColorGroup(grey, true);
  mini->sizeToFit();
  EXPECT_EQ(mini->frame().size, CGSizeMake(40, 40));
  auto flat = ZNTButton::flatButton();
  // The custom colour must also hold for the highlighted state, which is checked below.
  flat->setCustomTitleColor(grey->colorWithTone(6));
  flat->setTitle(VrLocalization::stringForId(13), UIControlStateNormal);
  flat->sizeToFit();
  EXPECT_EQ(flat->frame().size.height, 36);
  EXPECT_GT(flat->frame().size.width, 32);
  EXPECT_EQ(flat->titleColorForState(UIControlStateHighlighted),
            grey->colorWithTone(6));
}

TEST_F(KitTest, OnboardingModulesRecordAndReport) {
  for (NSInteger known : {4, 5, 9, 10, 13}) {
    EXPECT_FALSE(VrLocalization::stringForId(known).empty()) << known;
  }
  // An unknown number gives an empty text rather than failing.
  EXPECT_EQ(VrLocalization::stringForId(99), "");
  // This text has a place for a string, which its user must fill in.
  EXPECT_NE(VrLocalization::stringForId(9).find("%s"), std::string::npos);
  EXPECT_EQ(DeviceParamsHelper::viewerModelName(), "Corvala Viewer");
  DeviceParamsHelper::SetViewerModelNameForTesting("Test Viewer");
  EXPECT_EQ(DeviceParamsHelper::viewerModelName(), "Test Viewer");

  auto presenter = New<UIViewController>();
  int completions = 0;
  QRScanViewController::showQrCodeScannerOverViewController(
      presenter, [&] { ++completions; });
  // The request is on record as soon as the call returns; the completion is counted after the run
  // loop has gone idle.
  EXPECT_THAT(QRScanViewController::RequestsForTesting(),
              ElementsAre(presenter));
  MainRunLoop::Get().RunUntilIdle();
  EXPECT_EQ(completions, 1);

  auto pano = New<TQVPanoramaView>();
  EXPECT_EQ(pano->loadedImage(), nullptr);
  UIGraphicsBeginImageContextWithOptions({8, 4}, true, 1);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  pano->loadImage(image);
  EXPECT_EQ(pano->loadedImage(), image);
  EXPECT_EQ(StatusBarHeight(), 20);
  EXPECT_GT(kCardViewHeight, kFooterViewHeight);
}

TEST_F(KitTest, ImageCacheAndStretchableImages) {
  // A scale of 0 stands for the screen's own scale.
  UIGraphicsBeginImageContextWithOptions({1, 44}, false, 0);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  auto& cache = UTLImageCache::sharedCache();
  // Holds because the fixture emptied the shared cache; an image left by another test would break
  // it.
  EXPECT_EQ(cache.imageForKey("highlightedBackgroundForHeight:44"), nullptr);
  cache.setImage(image, "highlightedBackgroundForHeight:44");
  EXPECT_EQ(cache.imageForKey("highlightedBackgroundForHeight:44"), image);
  auto stretchable = UTLStretchableImage(image);
  // Half of the image's height of 44, so the stretching happens at its middle.
  EXPECT_EQ(stretchable->capInsets().top, 22);
  EXPECT_EQ(stretchable->resizingMode(), UIImageResizingModeStretch);
  EXPECT_EQ(UTLStretchableImage(nullptr), nullptr);
  EXPECT_EQ(PVXTypography::titleFont()->pointSize(), 24);
  EXPECT_EQ(PVXTypography::sarvilMediumWithSize(18)->weight(), 500);
}

}  // namespace
