// Speed of the message HUD: copying a message with two actions, replacing
// a category in a queue of suspended messages (one per category), and the
// whole life of one shown message on the main run loop (view, layout,
// slide-in, timer, fade-out).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "HUD/pvx_notice_desk.h"
#include "benchmark/benchmark.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit_kit/testing/kit_reset.h"

namespace {

// Used by both the copy and the show benchmark. Its handlers do nothing, so calling them adds next
// to no time to the measurement.
std::shared_ptr<PVXHUDMessage> RichMessage() {
  auto message = PVXHUDMessage::messageWithText("Photo saved to your library");
  message->setCategory("saving");
  message->setColorGroup(ZNTColorGroup::blueColors());
  std::vector<std::shared_ptr<PVXHUDMessageAction>> actions;
  for (const char* title : {"UNDO", "SHOW"}) {
    auto action = New<PVXHUDMessageAction>();
    action->setTitle(title);
    action->setHandler([] {});
    actions.push_back(action);
  }
  message->setActions(actions);
  message->setCompletionHandler([](bool) {});
  return message;
}

void BM_MessageCopy(benchmark::State& state) {
  uikit_kit_testing::ScopedKitReset reset;
  auto message = RichMessage();
  for (auto _ : state) benchmark::DoNotOptimize(message->copy());
}
BENCHMARK(BM_MessageCopy);

// Each iteration shows a message whose category is already waiting, so the queue keeps one entry
// per category and its length stays at the benchmark's argument.
void BM_CategoryReplacementInSuspendedQueue(benchmark::State& state) {
  uikit_kit_testing::ScopedKitReset reset;
  PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
  auto desk = PVXNoticeDeskInternal::sharedInstance();
  // Must come before the first show: with all messages held, none leaves the queue for the screen.
  // The identifier is not kept, so the hold lasts until the reset at the end.
  desk->addSuspensionIdentifierMainThread(New<NSUUID>(),
                                          PVXNoticeDesk::kAllMessagesCategory);
  const int categories = static_cast<int>(state.range(0));
  std::vector<std::shared_ptr<PVXHUDMessage>> messages;
  for (int i = 0; i < categories; ++i) {
    auto message = PVXHUDMessage::messageWithText("queued");
    message->setCategory("category " + std::to_string(i));
    messages.push_back(message);
    desk->showMessageMainThread(message);
  }
  int next = 0;
  for (auto _ : state) {
    desk->showMessageMainThread(messages[next]);
    // Wraps round, with 16 categories from 15 to 0, so each replacement hits a different category
    // from the one before.
    next = (next + 1) % categories;
  }
  PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
}
BENCHMARK(BM_CategoryReplacementInSuspendedQueue)->Arg(16)->Arg(256);

void BM_ShowOneMessageToTheEnd(benchmark::State& state) {
  uikit_kit_testing::ScopedKitReset reset;
  PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
  auto message = RichMessage();
  message->setDuration(0);
  MainRunLoop& loop = MainRunLoop::Get();
  for (auto _ : state) {
    PVXNoticeDesk::showMessage(message);
    loop.RunUntilIdle();
    // Moves the loop's time past the zero-length display and the animations. The step has to cover
    // them all, or the next show would meet a HUD that is still up.
    loop.AdvanceBy(std::chrono::milliseconds(500));
  }
  PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
}
BENCHMARK(BM_ShowOneMessageToTheEnd);

}  // namespace

BENCHMARK_MAIN();
