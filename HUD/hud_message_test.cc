/*
 * Tests the message model through its public methods, from defaults and limits to copying and
 * handler order. Handlers append to a string log owned by the test, so the order of entries shows
 * the order of calls. Queued work waits until a test calls RunMainQueue(), which is how immediate
 * calls are told apart from deferred ones.
 */
#include "HUD/hud_message.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/cg_context.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_font.h"
#include "platform/uikit_kit/pvx_resources.h"
#include "platform/uikit_kit/testing/kit_reset.h"

namespace {

using ::testing::ElementsAre;

// The handler keeps the raw log pointer, so the log must outlive the action and its copies. The
// identifier is derived from the title: "Undo" gives "Undo.id".
std::shared_ptr<PVXHUDMessageAction> MakeAction(const std::string& title,
                                                std::vector<std::string>* log) {
  auto action = New<PVXHUDMessageAction>();
  action->setTitle(title);
  action->setAccessibilityIdentifier(title + ".id");
  action->setHandler([log, title] { log->push_back(title); });
  return action;
}

// Draws a real image of 4 by 4 points at scale 1. The image has to be taken before the context
// ends, and each begin needs its end.
std::shared_ptr<UIImage> MakeImage() {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), false, 1);
  UIColor::orangeColor()->setFill();
  UIRectFill(CGRectMake(0, 0, 4, 4));
  std::shared_ptr<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// GoogleTest builds a new fixture for each test, so reset_ is constructed before the test body and
// destroyed after it.
class HUDMessageTest : public ::testing::Test {
 protected:
  static void RunMainQueue() { MainRunLoop::Get().RunUntilIdle(); }

  uikit_kit_testing::ScopedKitReset reset_;
};

TEST_F(HUDMessageTest, StartsWithTheDefaults) {
  auto message = PVXHUDMessage::messageWithText("Saved");
  EXPECT_EQ(message->text(), "Saved");
  // A plain string may be kept as no run at all or as one run without attributes; both are
  // accepted.
  EXPECT_TRUE(message->attributedText()->runs().size() <= 1);
  EXPECT_EQ(message->duration(), 4.0);
  EXPECT_TRUE(message->backgroundColor()->isEqual(
      *PVXResources::sharedInstance()->hudBackgroundColor()));
  EXPECT_EQ(message->buttonTextColor(), nullptr);
  EXPECT_FALSE(message->category().has_value());
  EXPECT_EQ(message->displayType(), 0);
  EXPECT_EQ(message->targetQueue(), dispatch_get_main_queue());
  // The first call returns the factory, the second makes a view with it. The cast gives null if
  // the view is of another class.
  EXPECT_NE(ObjectAs<PVXHUDMessageViewDefault>(message->viewClass()()),
            nullptr);
  EXPECT_EQ(PVXHUDMessageDurationMax, 10.0);
  EXPECT_EQ(PVXHUDMessageBoldAttributeName, "PVXHUDMessageBoldAttributeName");

  // No text was ever set here, so this takes the branch of text() for a null attributed string.
  EXPECT_EQ(New<PVXHUDMessage>()->text(), "");
}

TEST_F(HUDMessageTest, CapsTheDurationOnlyFromAbove) {
  // The values lie above, on and below the cap; 0 and -1 show that there is no lower bound.
  const struct {
    double set;
    double want;
  } kCases[] = {{25, 10}, {10, 10}, {9.5, 9.5}, {0, 0}, {-1, -1}};
  auto message = New<PVXHUDMessage>();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.set);
    message->setDuration(c.set);
    EXPECT_EQ(message->duration(), c.want);
  }
  // A duration that is no number of seconds leaves the old one.
  message->setDuration(3);
  // The 3 set before differs from both the default 4 and the cap 10, so neither a reset nor a
  // clamp could pass unnoticed.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    message->setDuration(bad);
    EXPECT_EQ(message->duration(), 3);
  }
}

TEST_F(HUDMessageTest, AlignmentFollowsTheContentUntilSetExplicitly) {
  std::vector<std::string> log;
  auto message = PVXHUDMessage::messageWithText("Hi");
  EXPECT_EQ(message->textAlignment(), NSTextAlignmentCenter);
  message->setActions({MakeAction("Undo", &log)});
  EXPECT_EQ(message->textAlignment(), NSTextAlignmentLeft);
  // The actions go first, so that the image alone has to bring the left alignment.
  message->setActions({});
  message->setImage(MakeImage());
  EXPECT_EQ(message->textAlignment(), NSTextAlignmentLeft);

  message->setTextAlignment(NSTextAlignmentRight);
  EXPECT_TRUE(message->hasSetTextAlignment());
  EXPECT_EQ(message->textAlignment(), NSTextAlignmentRight);
  // With neither image nor actions left, the content rule would give centre; staying right shows
  // that the explicit choice wins.
  message->setImage(nullptr);
  EXPECT_EQ(message->textAlignment(), NSTextAlignmentRight);
}

TEST_F(HUDMessageTest, VoiceOverSpeaksTheLabelWhenThereIsOne) {
  auto message = PVXHUDMessage::messageWithText("3 files deleted");
  message->setAccessibilityLabel("");
  EXPECT_EQ(message->voiceNotificationText(), "3 files deleted");
  message->setAccessibilityLabel("Three files deleted");
  EXPECT_EQ(message->voiceNotificationText(), "Three files deleted");
}

TEST_F(HUDMessageTest, KeepsItsOwnCopyOfTheAttributedText) {
  auto text = std::make_shared<NSMutableAttributedString>();
  text->initWithString("bold and plain");
  text->addAttribute(PVXHUDMessageBoldAttributeName,
                     NSNumber::numberWithBool(true), NSMakeRange(0, 4));
  auto message = PVXHUDMessage::messageWithAttributedText(text);
  // Marks characters 5 to 13 in the source after the message took its copy. With a shared string,
  // index 6, the "n" of "and", would be bold in the message too.
  text->addAttribute(PVXHUDMessageBoldAttributeName,
                     NSNumber::numberWithBool(true), NSMakeRange(5, 9));
  NSRange range{};
  EXPECT_NE(message->attributedText()->attribute(PVXHUDMessageBoldAttributeName,
                                                 0, &range),
            nullptr);
  EXPECT_EQ(range.length, 4u);
  EXPECT_EQ(message->attributedText()->attribute(PVXHUDMessageBoldAttributeName,
                                                 6, nullptr),
            nullptr);
}

TEST_F(HUDMessageTest, ColourGroupSetsTheButtonColoursUntilOverridden) {
  auto group = ZNTColorGroup::blueColors();
  auto message = PVXHUDMessage::messageWithText("Hi");
  message->setColorGroup(group);
  // This compares pointers, so it also relies on the group handing out the same colour object at
  // each call.
  EXPECT_EQ(message->buttonTextColor(), group->regularColor());
  EXPECT_EQ(message->highlightedButtonTextColor(), group->lighterColor());
  auto orange = UIColor::orangeColor();
  message->setButtonTextColor(orange);
  EXPECT_EQ(message->buttonTextColor(), orange);
  EXPECT_EQ(message->highlightedButtonTextColor(), group->lighterColor());
}

TEST_F(HUDMessageTest, CopyEqualsTheOriginalWithNewActions) {
  std::vector<std::string> log;
  auto message = PVXHUDMessage::messageWithText("Deleted");
  auto image = MakeImage();
  message->setImage(image);
  // The image and actions would give left by default, so finding right on the copy proves that
  // both the value and its flag were carried over.
  message->setTextAlignment(NSTextAlignmentRight);
  message->setActions({MakeAction("Undo", &log), MakeAction("Show", &log)});
  // The group has to be set before the two colours below, since setColorGroup() overwrites both. A
  // copy that applied the group last would lose the overrides.
  message->setColorGroup(ZNTColorGroup::greyColors());
  auto override_colour = UIColor::colorWithRed(0.1, 0.2, 0.3, 1);
  message->setButtonTextColor(override_colour);
  auto white = UIColor::whiteColor();
  message->setHighlightedButtonTextColor(white);
  message->setDisplayType(2);
  // Neither the default nor above the cap, so the copy can only get 7 from the original.
  message->setDuration(7);
  message->setCategory("trash");
  message->setAccessibilityLabel("Deleted one file");
  bool completed = false;
  message->setCompletionHandler([&completed](bool) { completed = true; });

  auto copy = ObjectAs<PVXHUDMessage>(message->copy());
  ASSERT_NE(copy, message);
  EXPECT_EQ(copy->text(), "Deleted");
  EXPECT_EQ(copy->image(), image);
  EXPECT_EQ(copy->textAlignment(), NSTextAlignmentRight);
  EXPECT_TRUE(copy->hasSetTextAlignment());
  EXPECT_EQ(copy->colorGroup(), ZNTColorGroup::greyColors());
  EXPECT_EQ(copy->buttonTextColor(), override_colour);
  EXPECT_EQ(copy->highlightedButtonTextColor(), white);
  EXPECT_EQ(copy->backgroundColor(), message->backgroundColor());
  EXPECT_EQ(copy->displayType(), 2);
  EXPECT_EQ(copy->duration(), 7);
  EXPECT_EQ(copy->category(), "trash");
  EXPECT_EQ(copy->accessibilityLabel(), "Deleted one file");
  // An assertion rather than an expectation, because the loop below indexes both entries.
  ASSERT_EQ(copy->actions().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(copy->actions()[i], message->actions()[i]);
    EXPECT_EQ(copy->actions()[i]->title(), message->actions()[i]->title());
    EXPECT_EQ(copy->actions()[i]->accessibilityIdentifier(),
              message->actions()[i]->accessibilityIdentifier());
    // Runs the copied handler directly, without the queue. It still writes to the same log, whose
    // order is checked after the loop.
    copy->actions()[i]->handler()();
  }
  EXPECT_THAT(log, ElementsAre("Undo", "Show"));
  copy->completionHandler()(false);
  EXPECT_TRUE(completed);

  // Later changes to the original leave the copy alone.
  message->setText("Changed");
  message->setCategory(std::nullopt);
  message->setActions({});
  EXPECT_EQ(copy->text(), "Deleted");
  EXPECT_EQ(copy->category(), "trash");
  EXPECT_EQ(copy->actions().size(), 2u);
}

TEST_F(HUDMessageTest, WithoutHandlersTheCompletionRunsAtOnce) {
  auto message = PVXHUDMessage::messageWithText("Hi");
  int completions = 0;
  message->executeCompletionHandlerWithUserInteraction(
      true, [&completions] { ++completions; });
  EXPECT_EQ(completions, 1);
  auto no_handler = New<PVXHUDMessageAction>();
  // An action without a handler and a null action both go straight to the completion, which takes
  // the count from 1 to 3.
  message->executeActionHandler(no_handler, [&completions] { ++completions; });
  message->executeActionHandler(nullptr, [&completions] { ++completions; });
  EXPECT_EQ(completions, 3);
  message->executeActionHandler(nullptr, nullptr);  // Nothing to run.
  // The count alone would not show whether a task had been queued as well; an empty queue does.
  EXPECT_EQ(MainRunLoop::Get().pending_count(), 0u);
}

TEST_F(HUDMessageTest, HandlersRunLaterOnTheMainQueueBeforeTheirCompletion) {
  std::vector<std::string> log;
  auto message = PVXHUDMessage::messageWithText("Hi");
  message->setCompletionHandler([&log](bool user_interaction) {
    log.push_back(user_interaction ? "completion(true)" : "completion(false)");
    // A task posted from the handler runs after the completion: both run
    // in the handler's task.
    dispatch_async(dispatch_get_main_queue(),
                   [&log] { log.push_back("next task"); });
  });
  auto action = MakeAction("Undo", &log);

  // Three tasks follow from this call. The first logs "Undo" and "action done" and queues the
  // second, which logs "completion(true)" and "completion done"; its handler has queued the third,
  // "next task". The lambdas refer to local variables, so the queue must be drained before the
  // test returns.
  message->executeActionHandler(action, [&] {
    log.push_back("action done");
    message->executeCompletionHandlerWithUserInteraction(
        true, [&log] { log.push_back("completion done"); });
  });
  EXPECT_TRUE(log.empty());
  RunMainQueue();
  EXPECT_THAT(log, ElementsAre("Undo", "action done", "completion(true)",
                               "completion done", "next task"));
}

}  // namespace
