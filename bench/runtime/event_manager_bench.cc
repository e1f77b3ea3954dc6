// The event manager under load: producers on 8 threads enqueue while a render
// thread dispatches once per 16 ms frame, and the cost of one dispatch of
// 10,000 due calls over 10 listeners.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "platform/kit/base/clock.h"
#include "platform/kit/base/type_id.h"
#include "runtime/event_manager_impl.h"
#include "runtime/testing/notification.h"

namespace lumo {
namespace {

using runtime_testing::Notification;

// The count is a plain integer, so OnCount and count() must not run on different threads at once.
// Below, the calls run on whichever thread calls DispatchEvents, and only the benchmark that
// dispatches on its own thread reads the count.
class CountingListener : public EventListener {
 public:
  // The id is drawn once, on the first call, and stays the same after that. Initialising a local
  // static is thread-safe, which matters because the producers get here at the same time through
  // CountCall.
  static const unsigned& StaticTypeId() {
    static const unsigned kTypeId = GetUniqueTypeId();
    return kTypeId;
  }
  void OnCount() { ++count_; }
  int64_t count() const { return count_; }

 private:
  int64_t count_ = 0;
};

constexpr int kListeners = 10;

// The cast is unchecked: it holds only if the call is handed to listeners registered under the
// type id beside it.
EventManager::EventCall CountCall() {
  return {CountingListener::StaticTypeId(), [](EventListener* listener) {
            static_cast<CountingListener*>(listener)->OnCount();
          }};
}

// Runs DispatchEvents once per 16 ms frame until told to stop.
class RenderThread {
 public:
  explicit RenderThread(EventManagerImpl* manager)
      : manager_(manager), thread_([this] { Run(); }) {}
  RenderThread(const RenderThread&) = delete;
  RenderThread& operator=(const RenderThread&) = delete;
  // Notify has to come before join, since Run loops until it sees the notification. A dispatch
  // already in progress is finished first.
  ~RenderThread() {
    stop_.Notify();
    thread_.join();
  }

 private:
  // Deadlines advance by a fixed 16 ms from the start, not from the end of each dispatch, so
  // lateness doesn't add up. If the first dispatch takes 20 ms, the deadline of 16 ms is already
  // past, and the next one stays at 32 ms.
  void Run() {
    constexpr std::chrono::milliseconds kFrame(16);
    auto next = std::chrono::steady_clock::now();
    do {
      manager_->DispatchEvents();
      next += kFrame;
    } while (!stop_.WaitFor(next - std::chrono::steady_clock::now()));
  }

  EventManagerImpl* const manager_;
  Notification stop_;
  // Declared last, so that manager_ and stop_ are initialised before the new thread enters Run.
  std::thread thread_;
};

void BM_EnqueueWhileDispatching(benchmark::State& state) {
  constexpr int kProducers = 8;
  constexpr int kCallsPerProducer = 50000;
  EventManagerImpl manager;
  std::vector<CountingListener> listeners(kListeners);
  for (CountingListener& listener : listeners)
    manager.AddEventListener<CountingListener>(&listener);
  // Declared after the manager and the listeners, so it is destroyed, and its thread joined,
  // before either of them goes away.
  RenderThread render(&manager);
  for (auto _ : state) {
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&manager] {
        for (int i = 0; i < kCallsPerProducer; ++i)
          manager.EnqueueEventCall(Clock::now(), CountCall());
      });
    }
    for (std::thread& producer : producers) producer.join();
  }
  state.SetItemsProcessed(state.iterations() * kProducers * kCallsPerProducer);
}
BENCHMARK(BM_EnqueueWhileDispatching)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_DispatchDueCalls(benchmark::State& state) {
  constexpr int kCalls = 10000;
  EventManagerImpl manager;
  std::vector<CountingListener> listeners(kListeners);
  for (CountingListener& listener : listeners)
    manager.AddEventListener<CountingListener>(&listener);
  for (auto _ : state) {
    state.PauseTiming();
    // One time stamp, taken before the dispatch, serves all calls, so every one of them is already
    // due when DispatchEvents runs.
    const Clock::time_point due = Clock::now();
    for (int i = 0; i < kCalls; ++i) manager.EnqueueEventCall(due, CountCall());
    state.ResumeTiming();
    manager.DispatchEvents();
  }
  // Each call should reach each listener once, so the first listener alone must have counted
  // 10,000 per iteration; the items reported below are deliveries, 100,000 per iteration.
  if (listeners[0].count() != state.iterations() * kCalls)
    state.SkipWithError("calls were lost");
  state.SetItemsProcessed(state.iterations() * kCalls * kListeners);
}
BENCHMARK(BM_DispatchDueCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
