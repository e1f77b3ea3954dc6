// Calls into the HUD manager from another thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HUD/pvx_notice_desk.h"
#include "HUD/testing/notice_desk_test_fixture.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/nacre/base/mutex.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit_kit/testing/kit_reset.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps assertion failures as text and returns normally, so the code that failed the assertion
// goes on running. A failure may arrive on one thread and be read on another, hence the lock on
// both sides.
class RecordingAssertionHandler : public NSAssertionHandler {
 public:
  void handleFailureInMethod(const std::string& method,
                             const std::string& object, const std::string& file,
                             NSInteger line,
                             const std::string& description) override {
    nacre::MutexLock lock(&mu_);
    // The parts join as method, object, file:line and description, the form that the bottom offset
    // test matches word for word.
    reports_.push_back(method + " " + object + " " + file + ":" +
                       std::to_string(line) + " " + description);
  }
  // Returns a copy made under the lock, so the caller can go through it while further failures are
  // added.
  std::vector<std::string> reports() const {
    nacre::MutexLock lock(&mu_);
    return reports_;
  }

 private:
  mutable nacre::Mutex mu_;
  std::vector<std::string> reports_ GUARDED_BY(mu_);
};

class NoticeDeskThreadTest : public hud_testing::NoticeDeskTestFixture {
 protected:
  // Completion handlers append here in the order they run, without a lock.
  std::vector<std::string> log_;  // Main thread only.
};

// Makes seven calls on a second thread while the main loop stands still, then lets the loop run
// and checks the end state that this order of calls gives.
TEST_F(NoticeDeskThreadTest, CallsTakeEffectOnTheMainQueueInSubmissionOrder) {
  auto message = [this](const std::string& text,
                        std::optional<std::string> category) {
    auto made = PVXHUDMessage::messageWithText(text);
    made->setCategory(std::move(category));
    made->setCompletionHandler([this, text](bool user_interaction) {
      log_.push_back(text + (user_interaction ? ":true" : ":false"));
    });
    return made;
  };
  // Everything stays suspended, so no HUD is shown: the main thread lays
  // out no text while the other thread runs.
  std::shared_ptr<PVXHUDSuspensionToken> hold_all;
  std::thread caller([&] {
    // Assigned to a variable of the test body, so the token outlives the thread; the checks below
    // expect this suspension to be still in place.
    hold_all = PVXNoticeDesk::suspendAllMessages();
    auto hold_x = PVXNoticeDesk::suspendMessagesWithCategory("x");
    PVXNoticeDesk::showMessage(message("x1", "x"));
    PVXNoticeDesk::showMessage(message("p1", std::nullopt));
    PVXNoticeDesk::dismissAndCallCompletionBlocksWithCategory("x");
    PVXNoticeDesk::showMessage(message("p2", std::nullopt));
    PVXNoticeDesk::resumeMessagesWithToken(hold_x);
  });
  caller.join();
  // Nothing has happened yet: every effect waits for the main queue.
  EXPECT_THAT(Desk()->pendingMessages(), IsEmpty());
  EXPECT_THAT(Desk()->suspensionTokens(), IsEmpty());

  MainRunLoop::Get().RunUntilIdle();
  // x1 was already queued when the dismissal of category x ran, so it completes with false,
  // without user interaction. Had the dismissal run first, x1 would still be pending and the log
  // empty.
  EXPECT_THAT(log_, ElementsAre("x1:false"));
  std::vector<std::string> queued;
  for (const auto& pending : Desk()->pendingMessages()) {
    queued.push_back(pending->text());
  }
  // p1 and p2 have no category, so dismissing x leaves both, in the order they were submitted.
  EXPECT_THAT(queued, ElementsAre("p1", "p2"));
  // The token for x was handed back, which leaves the hold on all messages.
  EXPECT_THAT(Desk()->suspensionTokens(),
              ElementsAre(::testing::Key(PVXNoticeDesk::kAllMessagesCategory)));
  EXPECT_EQ(Desk()->currentHUD(), nullptr);
}

TEST_F(NoticeDeskThreadTest, ACallerThreadRunsWhileTheMainLoopShowsAndHides) {
  constexpr int kMessages = 30;
  std::atomic<int> shown{0};  // HUDs the main loop has put up so far.
  std::atomic<bool> caller_done{false};
  std::thread caller([&] {
    for (int i = 0; i < kMessages; ++i) {
      // Categories cycle through c0, c1 and c2, but every fourth message, m0 to m28, is given
      // none. The dismissal below can therefore hit m5, which is in c2, but not m20.
      const std::string category = "c" + std::to_string(i % 3);
      auto token = PVXNoticeDesk::suspendMessagesWithCategory(category);
      auto made = PVXHUDMessage::messageWithText("m" + std::to_string(i));
      if (i % 4 != 0) made->setCategory(category);
      made->setDuration(0);
      made->setCompletionHandler(
          [this, i](bool) { log_.push_back("m" + std::to_string(i)); });
      PVXNoticeDesk::showMessage(made);
      if (i % 5 == 0) {
        PVXNoticeDesk::dismissAndCallCompletionBlocksWithCategory(category);
      }
      PVXNoticeDesk::resumeMessagesWithToken(token);
      // Keep the main loop busy with this thread's calls: wait (a bounded
      // while) until it has shown something since the last round.
      const int seen = shown.load();
      // At most 2000 sleeps of 100 microseconds, about 200 ms a round, so a message dropped
      // without being shown cannot block this thread for good.
      for (int spin = 0; spin < 2000 && shown.load() == seen; ++spin) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    caller_done = true;
  });
  std::shared_ptr<PVXHUDMessageView> last_hud;
  auto step = [&] {
    MainRunLoop::Get().RunUntil([] { return true; },
                                std::chrono::milliseconds(1));
    MainRunLoop::Get().AdvanceBySeconds(0.05);
    const auto& hud = Desk()->currentHUD();
    // last_hud owns the previous view, so a new view cannot reuse its address and be mistaken for
    // it.
    if (hud && hud != last_hud) ++shown;
    last_hud = hud;
  };
  while (!caller_done.load()) step();
  caller.join();
  // Drains what is left once the calls have stopped. The cap of 200 steps, 10 seconds of loop
  // time, turns a stuck message into failed checks below instead of an endless test.
  for (int i = 0; i < 200 && (Desk()->showingMessage() ||
                              !Desk()->pendingMessages().empty());
       ++i) {
    step();
  }

  EXPECT_GT(shown.load(), 1) << "HUDs came and went during the calls";
  EXPECT_FALSE(Desk()->showingMessage());
  EXPECT_THAT(Desk()->pendingMessages(), IsEmpty());
  EXPECT_THAT(Desk()->suspensionTokens(), IsEmpty());
  // Every message went away once, shown or dropped.
  std::vector<std::string> sorted = log_;
  std::sort(sorted.begin(), sorted.end());
  // Equal names would be neighbours after sorting. No duplicates and 30 entries together mean that
  // each of m0 to m29 completed exactly once.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(log_.size(), static_cast<size_t>(kMessages));
}

TEST_F(NoticeDeskThreadTest, BottomOffsetOffTheMainThreadIsReported) {
  auto handler = std::make_shared<RecordingAssertionHandler>();
  // Installed before the thread starts, so that the failure raised there reaches it; the test
  // keeps its own reference to read the reports.
  NSAssertionHandler::setCurrentHandler(handler);
  std::thread caller([] { PVXNoticeDesk::setBottomOffset(50); });
  caller.join();
  EXPECT_THAT(
      handler->reports(),
      ElementsAre("setBottomOffset: PVXNoticeDesk HUD/PVXNoticeDesk:463 "
                  "Invalid parameter not satisfying: [NSThread "
                  "isMainThread]"));
  MainRunLoop::Get().RunUntilIdle();
  // The handler only recorded the failure, so the call went on and the offset was set even from
  // the other thread.
  EXPECT_EQ(Desk()->overlayView()->bottomOffset(), 50);
}

}  // namespace
