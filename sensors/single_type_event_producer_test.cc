/*
 * Checks what a producer of ints delivers, when its two hooks run and that neither runs under its
 * lock. Tests on the fixture stay on one thread and compare its hook counters and received strings
 * with the expected values. The standalone tests build their own producer, to leave the hooks
 * empty, to call back into the producer from a hook, or to publish and register from several
 * threads at once.
 */
#include "sensors/single_type_event_producer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumo {
namespace {

using Producer = SingleTypeEventProducer<int>;

// A producer of ints whose hooks count their runs, and three listeners that
// record what they receive.
class ProducerTest : public ::testing::Test {
 protected:
  // Captures the name by value, because the argument may be a temporary that is gone when the
  // listener runs. Listener "a" records event 1 as "a1".
  std::function<void(int)> Recording(const std::string& name) {
    return [this, name](int event) {
      received_.push_back(name + std::to_string(event));
    };
  }

  int register_hooks_ = 0;
  int unregister_hooks_ = 0;
  std::vector<std::string> received_;
  std::unique_ptr<Producer> producer_ = std::make_unique<Producer>(
      [this] { ++register_hooks_; }, [this] { ++unregister_hooks_; });
  std::function<void(int)> a_ = Recording("a");
  std::function<void(int)> b_ = Recording("b");
  std::function<void(int)> c_ = Recording("c");
};

// Replays the cases on one producer and checks both counters after each step. A case must leave
// the list empty: a leftover listener would keep the next case's first registration from running
// the register hook.
TEST_F(ProducerTest, RunsHooksForFirstAndLastListenerOnly) {
  enum Op { kRegister, kUnregister };
  struct Step {
    Op op;
    char listener;  // 'a', 'b', or '0' for a null pointer.
    int want_register_hooks;
    int want_unregister_hooks;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The first case registers 'a' twice but removes it once. Were the duplicate stored, 'a' would
  // still be listed when 'b' leaves, and the last step would not see the unregister hook run.
  const Case kCases[] = {
      {"a duplicate is ignored and keeps one entry",
       {{kRegister, 'a', 1, 0},
        {kRegister, 'a', 1, 0},
        {kRegister, 'b', 1, 0},
        {kUnregister, 'a', 1, 0},
        {kUnregister, 'b', 1, 1}}},
      {"unregistering a stranger runs no hook",
       {{kUnregister, 'a', 0, 0},
        {kRegister, 'a', 1, 0},
        {kUnregister, 'b', 1, 0},
        {kUnregister, 'a', 1, 1},
        {kUnregister, 'a', 1, 1}}},
      {"a new first listener runs the hook again",
       {{kRegister, 'a', 1, 0},
        {kUnregister, 'a', 1, 1},
        {kRegister, 'b', 2, 1},
        {kUnregister, 'b', 2, 2}}},
      {"a null pointer counts as a listener",
       {{kRegister, '0', 1, 0},
        {kRegister, 'a', 1, 0},
        {kUnregister, 'a', 1, 0},
        {kUnregister, '0', 1, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    register_hooks_ = 0;
    unregister_hooks_ = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      std::function<void(int)>* listener = step.listener == 'a'   ? &a_
                                           : step.listener == 'b' ? &b_
                                                                  : nullptr;
      if (step.op == kRegister) {
        producer_->RegisterEventCallback(listener);
      } else {
        producer_->UnregisterEventCallback(listener);
      }
      EXPECT_EQ(register_hooks_, step.want_register_hooks);
      EXPECT_EQ(unregister_hooks_, step.want_unregister_hooks);
    }
  }
}

TEST_F(ProducerTest, DeliversInRegistrationOrderSkippingNull) {
  producer_->RegisterEventCallback(&a_);
  producer_->RegisterEventCallback(nullptr);
  producer_->RegisterEventCallback(&b_);
  producer_->RegisterEventCallback(&c_);
  producer_->OnEvent(1);
  producer_->UnregisterEventCallback(&b_);
  producer_->OnEvent(2);
  EXPECT_EQ(received_,
            (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
}

TEST_F(ProducerTest, DestructionRunsNoHook) {
  producer_->RegisterEventCallback(&a_);
  producer_->RegisterEventCallback(&b_);
  // Drops two listeners, yet the unregister count stays 0: the destructor clears the list directly
  // instead of going through UnregisterEventCallback.
  producer_.reset();
  EXPECT_EQ(register_hooks_, 1);
  EXPECT_EQ(unregister_hooks_, 0);
}

TEST_F(ProducerTest, ListenerExceptionReachesPublisherAndReleasesLock) {
  std::function<void(int)> thrower = [](int) {
    throw std::runtime_error("listener failed");
  };
  producer_->RegisterEventCallback(&thrower);
  // Registered after the thrower, so it misses event 1: the exception ends the delivery loop
  // before its turn.
  producer_->RegisterEventCallback(&a_);
  EXPECT_THROW(producer_->OnEvent(1), std::runtime_error);
  EXPECT_TRUE(received_.empty());

  // Both take the write lock, which a leaked read lock would block.
  producer_->UnregisterEventCallback(&thrower);
  producer_->OnEvent(2);
  EXPECT_EQ(received_, (std::vector<std::string>{"a2"}));
}

// Both nullptr and {} make an empty std::function, and calling one would throw
// std::bad_function_call. The producer therefore tests a hook before running it.
TEST(SingleTypeEventProducer, WorksWithEmptyHooks) {
  std::vector<int> received;
  std::function<void(int)> listener = [&](int e) { received.push_back(e); };
  Producer producer(nullptr, {});
  producer.RegisterEventCallback(&listener);
  producer.OnEvent(5);
  producer.UnregisterEventCallback(&listener);
  producer.OnEvent(6);
  EXPECT_EQ(received, std::vector<int>{5});
}

TEST(SingleTypeEventProducer, HooksRunOutsideTheLock) {
  std::vector<int> received;
  std::function<void(int)> first = [&](int e) { received.push_back(e); };
  std::function<void(int)> second = [&](int e) { received.push_back(-e); };
  // Each hook calls back into the producer, which takes the write lock: a
  // hook run under that lock would deadlock.
  std::unique_ptr<Producer> producer;
  // The hooks capture the unique_ptr by reference. It is assigned before either one runs, since
  // construction runs no hook.
  producer = std::make_unique<Producer>(
      [&] { producer->RegisterEventCallback(&second); },
      [&] { producer->UnregisterEventCallback(&first); });
  // Adds `first`, and the hook then adds `second`. The list is no longer empty at that point, so
  // the hook does not start itself again. Event 1 is recorded as 1, then as -1.
  producer->RegisterEventCallback(&first);
  producer->OnEvent(1);
  producer->UnregisterEventCallback(&second);
  // The list is already empty when the hook runs, so the hook's own removal of `first` finds
  // nothing and returns without running the hook again.
  producer->UnregisterEventCallback(&first);
  producer->OnEvent(2);
  EXPECT_EQ(received, (std::vector<int>{1, -1}));
}

// Two threads publish while two others register and unregister their
// listeners; a steady listener sees every event, and a removed listener is
// never called once its unregistration has returned.
TEST(SingleTypeEventProducer, PublishesConcurrentlyWithRegistrations) {
  constexpr int kEventsPerPublisher = 2000;
  constexpr int kCycles = 300;
  std::atomic<int> register_hooks{0};
  std::atomic<int> unregister_hooks{0};
  Producer producer([&] { ++register_hooks; }, [&] { ++unregister_hooks; });

  std::atomic<int> steady_calls{0};
  std::function<void(int)> steady = [&](int) { ++steady_calls; };
  // Stays registered while the other threads run, so a churner is never the first or the last
  // listener, and the hook counts hold at 1 and 0 under any interleaving.
  producer.RegisterEventCallback(&steady);

  struct Churner {
    std::atomic<int> calls{0};
    int calls_after_last_unregister = 0;
    std::function<void(int)> listener;
  };
  Churner churners[2];
  for (Churner& churner : churners) {
    churner.listener = [&churner](int) { ++churner.calls; };
  }

  std::vector<std::thread> threads;
  for (int p = 0; p < 2; ++p) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEventsPerPublisher; ++i) producer.OnEvent(i);
    });
  }
  for (Churner& churner : churners) {
    threads.emplace_back([&producer, &churner] {
      for (int i = 0; i < kCycles; ++i) {
        producer.RegisterEventCallback(&churner.listener);
        producer.UnregisterEventCallback(&churner.listener);
      }
      // The last unregistration has waited for running deliveries, so this count is final even
      // while the publishers are still sending.
      churner.calls_after_last_unregister = churner.calls.load();
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(steady_calls.load(), 2 * kEventsPerPublisher);
  for (const Churner& churner : churners) {
    EXPECT_EQ(churner.calls.load(), churner.calls_after_last_unregister);
  }
  EXPECT_EQ(register_hooks.load(), 1);
  EXPECT_EQ(unregister_hooks.load(), 0);
  producer.UnregisterEventCallback(&steady);
  EXPECT_EQ(unregister_hooks.load(), 1);
}

}  // namespace
}  // namespace lumo
