// Calls into the HUD manager from another thread.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HUD/notice_desk_test_fixture.h"
#include "HUD/pvx_notice_desk.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit_kit/uikit_kit_testing.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Calls the notice desk from a second std::thread and checks what the main thread sees. The first
// test compares log_, the pending messages and the suspension tokens before and after the main
// loop runs; the second catches the assertion text through a recording handler. Each test joins
// its thread before reading results, so the loop drains a finished set of calls.
class RecordingAssertionHandler : public NSAssertionHandler {
 public:
  // Flattens a report into one string, so a test can match it whole, as in "setBottomOffset:
  // PVXNoticeDesk HUD/PVXNoticeDesk:463 ...". It returns normally, so the failed check does not
  // stop the code that raised it.
  void handleFailureInMethod(const std::string& method,
                             const std::string& object, const std::string& file,
                             NSInteger line,
                             const std::string& description) override {
    std::lock_guard<std::mutex> lock(mu_);
    reports_.push_back(method + " " + object + " " + file + ":" +
                       std::to_string(line) + " " + description);
  }
  // Returns a copy made under the lock; the caller can walk it without holding mu_.
  std::vector<std::string> reports() const {
    std::lock_guard<std::mutex> lock(mu_);
    return reports_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> reports_;  // Guarded by mu_.
};

class NoticeDeskThreadTest : public NoticeDeskTestFixture {
 protected:
  std::vector<std::string> log_;  // Main thread only.
};

TEST_F(NoticeDeskThreadTest, CallsTakeEffectOnTheMainQueueInSubmissionOrder) {
  auto message = [this](const std::string& text,
                        std::optional<std::string> category) {
    auto made = PVXHUDMessage::messageWithText(text);
    made->setCategory(std::move(category));
    // Copies text into the handler, which runs from the main loop long after the reference
    // parameter has gone.
    made->setCompletionHandler([this, text](bool user_interaction) {
      log_.push_back(text + (user_interaction ? ":true" : ":false"));
    });
    return made;
  };
  // Everything stays suspended, so no HUD is shown: the main thread lays
  // out no text while the other thread runs.
  std::shared_ptr<PVXHUDSuspensionToken> hold_all;
  std::thread caller([&] {
    // The token is stored outside the lambda, so it is still held when the main queue runs.
    hold_all = PVXNoticeDesk::suspendAllMessages();
    auto hold_x = PVXNoticeDesk::suspendMessagesWithCategory("x");
    PVXNoticeDesk::showMessage(message("x1", "x"));
    PVXNoticeDesk::showMessage(message("p1", std::nullopt));
    // Comes after x1 and p1 but before p2. Only x1 has category "x", so it alone completes, with
    // false, and p1 and p2 stay queued.
    PVXNoticeDesk::dismissAndCallCompletionBlocksWithCategory("x");
    PVXNoticeDesk::showMessage(message("p2", std::nullopt));
    // Ends the hold on "x" only, which is why one token, the one for all messages, remains below.
    PVXNoticeDesk::resumeMessagesWithToken(hold_x);
  });
  caller.join();
  // Nothing has happened yet: every effect waits for the main queue.
  EXPECT_THAT(Desk()->pendingMessages(), IsEmpty());
  EXPECT_THAT(Desk()->suspensionTokens(), IsEmpty());

  MainRunLoop::Get().RunUntilIdle();
  EXPECT_THAT(log_, ElementsAre("x1:false"));
  std::vector<std::string> queued;
  for (const auto& pending : Desk()->pendingMessages()) {
    queued.push_back(pending->text());
  }
  EXPECT_THAT(queued, ElementsAre("p1", "p2"));
  EXPECT_THAT(Desk()->suspensionTokens(),
              ElementsAre(::testing::Key(PVXNoticeDesk::kAllMessagesCategory)));
  EXPECT_EQ(Desk()->currentHUD(), nullptr);
}

TEST_F(NoticeDeskThreadTest, BottomOffsetOffTheMainThreadIsReported) {
  auto handler = std::make_shared<RecordingAssertionHandler>();
  NSAssertionHandler::setCurrentHandler(handler);
  std::thread caller([] { PVXNoticeDesk::setBottomOffset(50); });
  caller.join();
  EXPECT_THAT(
      handler->reports(),
      ElementsAre("setBottomOffset: PVXNoticeDesk HUD/PVXNoticeDesk:463 "
                  "Invalid parameter not satisfying: [NSThread "
                  "isMainThread]"));
  MainRunLoop::Get().RunUntilIdle();
  // The report does not cancel the call: the offset of 50 still arrives once the main loop has
  // run.
  EXPECT_EQ(Desk()->overlayView()->bottomOffset(), 50);
}

}  // namespace
