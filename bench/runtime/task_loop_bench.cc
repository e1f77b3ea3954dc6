// Throughput, start latency, timer lateness and idle CPU of the task loop,
// each beside a minimal worker queue: one std::thread draining a std::deque
// under a mutex and a condition variable.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/runtime/latency_stats.h"
#include "benchmark/benchmark.h"
#include "platform/kit/base/clock.h"
#include "platform/nacre/base/logging.h"
#include "runtime/task_loop.h"
#include "runtime/testing/notification.h"

namespace lumo {
namespace {

using runtime_testing::Notification;

// The baseline: runs tasks first in, first out on one thread.
class DequeLoop {
 public:
  DequeLoop() : thread_([this] { Loop(); }) {}
  DequeLoop(const DequeLoop&) = delete;
  DequeLoop& operator=(const DequeLoop&) = delete;
  ~DequeLoop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::thread thread_;
};

// The task loop behind the same two calls as the baseline.
class StartedTaskLoop {
 public:
  StartedTaskLoop() { CHECK(loop_.Start()); }
  void Post(std::function<void()> task) {
    const int id = loop_.PostNow(std::move(task));
    CHECK_NE(id, TaskLoop::kInvalidTask);
  }
  TaskLoop& loop() { return loop_; }

 private:
  TaskLoop loop_;
};

constexpr int kTasksPerBatch = 100000;

// Context switches of the whole process so far, voluntary (a thread blocked
// in the kernel) and involuntary (preempted).
int64_t ProcessContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t{usage.ru_nvcsw} + int64_t{usage.ru_nivcsw};
}

// One batch: its wall time and the context switches the process made in it.
struct BatchCost {
  int64_t ns = 0;
  int64_t context_switches = 0;
};

// Posts kTasksPerBatch tasks to `loop` from `posters` threads and returns the
// cost until the worker has run them all.
template <typename Loop>
BatchCost RunBatch(Loop* loop, int posters) {
  const int per_poster = kTasksPerBatch / posters;
  const int total = per_poster * posters;
  // The worker writes the count for every task; on a line of its own, it
  // takes no line from the posters, which read this frame's variables.
  struct alignas(64) RunCount {
    std::atomic<int> value{0};
  } ran;
  Notification done;
  const int64_t switches_before = ProcessContextSwitches();
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int p = 0; p < posters; ++p) {
    threads.emplace_back([&] {
      for (int i = 0; i < per_poster; ++i) {
        loop->Post([&ran, &done, total] {
          if (ran.value.fetch_add(1, std::memory_order_relaxed) + 1 == total)
            done.Notify();
        });
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  done.WaitFor();
  BatchCost cost;
  cost.ns = (Clock::now() - start).count();
  cost.context_switches = ProcessContextSwitches() - switches_before;
  return cost;
}

// RunBatch on a loop of its own, made and started before the batch and
// ended after it. Each batch gets a new worker thread, so neither loop keeps
// the core it happened to start on (beside or far from the posters) for the
// whole run.
template <typename Loop>
BatchCost RunBatchOnNewLoop(int posters) {
  Loop loop;
  return RunBatch(&loop, posters);
}

// The tasks per second and the context switches per task over all of
// `costs`, batches of `tasks` tasks each. From the sums, not the median
// batch: batch times fall into two groups about 2.7 times apart, for both
// loops, as the scheduler places the new threads near each other or apart,
// and the median of such a set jumps from one group to the other.
struct TotalCost {
  explicit TotalCost(const std::vector<BatchCost>& costs, int tasks) {
    int64_t ns = 0;
    int64_t switches = 0;
    for (const BatchCost& cost : costs) {
      ns += cost.ns;
      switches += cost.context_switches;
    }
    const double all_tasks = static_cast<double>(tasks) * costs.size();
    per_second = all_tasks / (static_cast<double>(ns) / 1e9);
    switches_per_task = static_cast<double>(switches) / all_tasks;
  }
  double per_second;
  double switches_per_task;
};

// Tasks posted from state.range(0) threads and run on the worker, per
// second, for the task loop and the baseline in alternating batches (so that
// both see the same load on the machine). Reports both rates, their ratio
// and the context switches per task of each (posters and worker together;
// thread start-up included).
void BM_ThroughputAgainstBaseline(benchmark::State& state) {
  const int posters = static_cast<int>(state.range(0));
  const int total = kTasksPerBatch / posters * posters;
  std::vector<BatchCost> loop_costs;
  std::vector<BatchCost> baseline_costs;
  bool loop_first = true;
  for (auto _ : state) {
    if (loop_first)
      loop_costs.push_back(RunBatchOnNewLoop<StartedTaskLoop>(posters));
    baseline_costs.push_back(RunBatchOnNewLoop<DequeLoop>(posters));
    if (!loop_first)
      loop_costs.push_back(RunBatchOnNewLoop<StartedTaskLoop>(posters));
    loop_first = !loop_first;
  }
  const TotalCost loop(loop_costs, total);
  const TotalCost base(baseline_costs, total);
  state.counters["loop_per_s"] = loop.per_second;
  state.counters["baseline_per_s"] = base.per_second;
  state.counters["loop_vs_baseline"] = loop.per_second / base.per_second;
  state.counters["loop_csw_per_task"] = loop.switches_per_task;
  state.counters["baseline_csw_per_task"] = base.switches_per_task;
}
BENCHMARK(BM_ThroughputAgainstBaseline)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Time from the post of a task on an idle worker to the start of the task.
template <typename Loop>
void BM_StartLatency(benchmark::State& state) {
  Loop loop;
  std::vector<int64_t> samples;
  for (auto _ : state) {
    Notification started;
    int64_t latency_ns = 0;
    const Clock::time_point posted = Clock::now();
    loop.Post([&] {
      latency_ns = (Clock::now() - posted).count();
      started.Notify();
    });
    started.WaitFor();
    samples.push_back(latency_ns);
    // Let the worker fall asleep again, so every sample wakes it.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
  }
  bench::ReportLatency(state, samples, "");
}
BENCHMARK_TEMPLATE(BM_StartLatency, StartedTaskLoop)
    ->Iterations(2000)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_StartLatency, DequeLoop)->Iterations(2000)->UseRealTime();

// How late a task posted with PostDelayed(10 ms) starts.
void BM_DelayedLateness(benchmark::State& state) {
  constexpr int64_t kDelayMs = 10;
  StartedTaskLoop loop;
  std::vector<int64_t> samples;
  for (auto _ : state) {
    Notification started;
    int64_t lateness_ns = 0;
    const Clock::time_point due =
        Clock::now() + std::chrono::milliseconds(kDelayMs);
    CHECK_NE(loop.loop().PostDelayed(
                 [&] {
                   lateness_ns = (Clock::now() - due).count();
                   started.Notify();
                 },
                 kDelayMs),
             TaskLoop::kInvalidTask);
    started.WaitFor();
    samples.push_back(lateness_ns);
  }
  bench::ReportLatency(state, samples, "");
}
BENCHMARK(BM_DelayedLateness)->Iterations(200)->UseRealTime();

int64_t ProcessCpuNanos() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto nanos = [](const timeval& t) {
    return int64_t{t.tv_sec} * 1000000000 + int64_t{t.tv_usec} * 1000;
  };
  return nanos(usage.ru_utime) + nanos(usage.ru_stime);
}

// CPU time the whole process spends while a started loop waits for 1 s, with
// an empty queue (range 0) or with a task due in an hour (range 1).
void BM_IdleCpu(benchmark::State& state) {
  StartedTaskLoop loop;
  if (state.range(0) == 1) {
    CHECK_NE(loop.loop().PostDelayed([] {}, 3600 * 1000),
             TaskLoop::kInvalidTask);
  }
  int64_t cpu_ns = 0;
  for (auto _ : state) {
    const int64_t before = ProcessCpuNanos();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu_ns += ProcessCpuNanos() - before;
  }
  state.counters["cpu_ms_per_idle_s"] =
      cpu_ns / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleCpu)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumo

BENCHMARK_MAIN();
