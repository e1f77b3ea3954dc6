/*
 * Exercises registration, ordering, delivery and blocking enqueue of the event manager. Listeners
 * write what they receive to a shared Log, and most tests compare its lines with an expected
 * order. The single-threaded tests queue calls whose due time has already come and dispatch by
 * hand, so they need no waiting. The threaded ones turn one thread into a frame loop that
 * dispatches until a Notification ends it, while other threads queue calls, block on them or
 * remove listeners.
 */
#include "runtime/event_manager_impl.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/kit/base/type_id.h"
#include "runtime/lifetime_event_listener.h"
#include "runtime/testing/hand_over_probe.h"
#include "runtime/testing/notification.h"
#include "runtime/testing/virtual_slot.h"

namespace lumo {
namespace {

using runtime_testing::HandOverProbe;
using runtime_testing::Notification;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A listener interface of the tests, filed under its own type id.
class NoteListener : public EventListener {
 public:
  static const unsigned& StaticTypeId() {
    // A function-local static is initialised once, even when several threads make the first call,
    // so the id stays the same for the whole process.
    static const unsigned kTypeId = GetUniqueTypeId();
    return kTypeId;
  }
  virtual void OnNote(const std::string& note) = 0;
};

// A second interface, so that tests can tell types apart.
class OtherListener : public EventListener {
 public:
  static const unsigned& StaticTypeId() {
    static const unsigned kTypeId = GetUniqueTypeId();
    return kTypeId;
  }
};

// Shared record of what ran, in order; safe from any thread.
class Log {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.push_back(line);
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mu_);
    // Copies the lines under the lock, so the caller can examine them while other threads go on
    // adding.
    return lines_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

// Logs "<name>:<note>" and then runs an optional reaction.
class RecordingListener : public NoteListener {
 public:
  RecordingListener(std::string name, Log* log)
      : name_(std::move(name)), log_(log) {}
  void OnNote(const std::string& note) override {
    log_->Add(name_ + ":" + note);
    // Runs after the line is logged, so a reaction that removes this listener still leaves a
    // record of the call that triggered it.
    if (react_) react_();
  }
  // `react_` has no lock: set it only while no other thread can be delivering to this listener.
  void set_reaction(std::function<void()> react) { react_ = std::move(react); }

 private:
  const std::string name_;
  Log* const log_;
  std::function<void()> react_;
};

// The function keeps its own copy of `note`, since it runs after the caller's string may be gone.
// The cast relies on only NoteListeners being filed under this type id.
EventManager::EventCall Note(const std::string& note) {
  return {NoteListener::StaticTypeId(), [note](EventListener* listener) {
            static_cast<NoteListener*>(listener)->OnNote(note);
          }};
}

class EventManagerImplTest : public ::testing::Test {
 protected:
  // A time every dispatch from now on finds due.
  static Clock::time_point Past() {
    return Clock::now() - std::chrono::seconds(1);
  }
  EventManager::Task LogTask(const std::string& line) {
    return [this, line] { log_.Add(line); };
  }

  // Declared first and so destroyed last. Calls still queued then are dropped unrun, so they never
  // touch the log or the listeners that are already gone.
  EventManagerImpl manager_;
  Log log_;
  RecordingListener first_{"first", &log_};
  RecordingListener second_{"second", &log_};
  RecordingListener third_{"third", &log_};
};

TEST_F(EventManagerImplTest, RunsDueCallsInTimeThenPostingOrder) {
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&first_));
  // One time point for several calls makes them exact ties, which posting order must break.
  // "earlier" is posted after them but is due 1 ms sooner, so it runs first.
  const Clock::time_point t = Past();
  manager_.EnqueueEventCall(t, Note("a"));
  manager_.EnqueueTask(LogTask("task between"), t);
  manager_.EnqueueEventCall(t, Note("b"));
  manager_.EnqueueEventCall(t - std::chrono::milliseconds(1), Note("earlier"));
  // Due in an hour: it stays in the queue through both dispatches and is dropped with the manager.
  manager_.EnqueueEventCall(Clock::now() + std::chrono::hours(1),
                            Note("later"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("first:earlier", "first:a",
                                        "task between", "first:b"));

  log_.Clear();
  // Due calls leave the queue when they are taken, so a second dispatch finds nothing to run.
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), IsEmpty());
}

TEST_F(EventManagerImplTest, RefusesNullDuplicateAndUnknownListeners) {
  const unsigned type = NoteListener::StaticTypeId();
  EXPECT_FALSE(manager_.AddEventListenerByType(type, nullptr));
  EXPECT_FALSE(manager_.RemoveEventListenerByType(type, nullptr));
  // No list exists for the type yet, so the lookup of the type itself fails; further down,
  // `second_` is refused by a list that exists but does not hold it.
  EXPECT_FALSE(manager_.RemoveEventListenerByType(type, &first_));

  EXPECT_TRUE(manager_.AddEventListenerByType(type, &first_));
  EXPECT_FALSE(manager_.AddEventListener<NoteListener>(&first_));
  EXPECT_FALSE(manager_.RemoveEventListenerByType(type, &second_));
  EXPECT_FALSE(manager_.RemoveEventListenerByType(OtherListener::StaticTypeId(),
                                                  &first_));

  // A single line in the log shows that the refused duplicate did not add a second entry.
  manager_.EnqueueEventCall(Past(), Note("x"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("first:x"));

  EXPECT_TRUE(manager_.RemoveEventListenerByType(type, &first_));
  EXPECT_FALSE(manager_.RemoveEventListenerByType(type, &first_));
}

TEST_F(EventManagerImplTest, DeliversOnlyToListenersOfTheCallsType) {
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&first_));
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&second_));
  // Filing goes by the id alone: `third_` is a NoteListener, but under the other id it gets no
  // notes.
  ASSERT_TRUE(
      manager_.AddEventListenerByType(OtherListener::StaticTypeId(), &third_));
  manager_.EnqueueEventCall(Past(), Note("x"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("first:x", "second:x"));
}

TEST_F(EventManagerImplTest, RemovalOfTheLastListenerDropsLaterCalls) {
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&first_));
  // No dispatch is running, so the entry is erased at once, and the emptied list goes with it.
  ASSERT_TRUE(manager_.RemoveEventListenerByType(NoteListener::StaticTypeId(),
                                                 &first_));
  manager_.EnqueueEventCall(Past(), Note("dropped"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), IsEmpty());

  // The undeliverable call was consumed by its dispatch, not kept: filing the listener again does
  // not bring "dropped" back.
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&first_));
  manager_.EnqueueEventCall(Past(), Note("delivered"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("first:delivered"));
}

TEST_F(EventManagerImplTest, RemovalsDuringDeliveryBlankListeners) {
  const unsigned type = NoteListener::StaticTypeId();
  RecordingListener* const listeners[] = {&first_, &second_, &third_};
  struct Case {
    const char* name;
    int reacting;  // Index of the listener that removes, on its first call.
    int removed;   // Index of the listener it removes.
    std::vector<std::string> expected;
  };
  // Each case depends on positions staying put during the walk. In the second, `first_` at index 0
  // removes index 1; the walk skips the blank and finds `third_` at index 2. Had the entry been
  // erased, `third_` would have moved to index 1. In the third case index 0 is already behind the
  // walk, so "first:1" is logged and only note 2 misses it.
  const Case kCases[] = {
      {"removes itself",
       0,
       0,
       {"first:1", "second:1", "third:1", "second:2", "third:2"}},
      {"removes the next one",
       0,
       1,
       {"first:1", "third:1", "first:2", "third:2"}},
      {"removes an earlier one",
       2,
       0,
       {"first:1", "second:1", "third:1", "second:2", "third:2"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventManagerImpl manager;
    log_.Clear();
    for (RecordingListener* l : listeners) {
      // The listeners are shared by all cases while the manager is new for each, so a leftover
      // reaction has to be cleared here.
      l->set_reaction(nullptr);
      ASSERT_TRUE(manager.AddEventListener<NoteListener>(l));
    }
    RecordingListener* removed = listeners[c.removed];
    bool removed_once = false;
    // Captures locals of this iteration by reference, so it must be cleared before they go out of
    // scope. The flag matters when the reacting listener also gets note 2: a second removal would
    // return false and fail the expectation.
    listeners[c.reacting]->set_reaction([&] {
      if (!removed_once) {
        removed_once = true;
        EXPECT_TRUE(manager.RemoveEventListenerByType(type, removed));
      }
    });
    manager.EnqueueEventCall(Past(), Note("1"));
    // Both notes run in one dispatch, so the second delivery shows the list as the first one left
    // it.
    manager.EnqueueEventCall(Past(), Note("2"));
    manager.DispatchEvents();
    EXPECT_THAT(log_.lines(), ::testing::ElementsAreArray(c.expected));
    // The blank was purged: the listener is gone, and can come back.
    EXPECT_FALSE(manager.RemoveEventListenerByType(type, removed));
    EXPECT_TRUE(manager.AddEventListener<NoteListener>(removed));
    listeners[c.reacting]->set_reaction(nullptr);
  }
}

TEST_F(EventManagerImplTest, ListenerAddedDuringDeliveryWaitsForTheNextCall) {
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&first_));
  // While note 1 is delivered the entry count was already read as 1, so `second_` at index 1 is
  // not reached. For note 2 the count is 2. The reaction then tries to add `second_` again and is
  // refused as a duplicate, which changes nothing.
  first_.set_reaction(
      [this] { manager_.AddEventListener<NoteListener>(&second_); });
  manager_.EnqueueEventCall(Past(), Note("1"));
  manager_.EnqueueEventCall(Past(), Note("2"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("first:1", "first:2", "second:2"));
}

TEST_F(EventManagerImplTest, PlainTaskAfterADeliveryBlanksThatTypesListener) {
  // The dispatching type stays set after a delivery, so a later task of the
  // same dispatch blanks rather than erases; the listener is gone either way.
  const unsigned type = NoteListener::StaticTypeId();
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&first_));
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&second_));
  // The shared time point places the removal exactly between the two notes.
  const Clock::time_point t = Past();
  manager_.EnqueueEventCall(t, Note("1"));
  manager_.EnqueueTask(
      [&] { EXPECT_TRUE(manager_.RemoveEventListenerByType(type, &first_)); },
      t);
  manager_.EnqueueEventCall(t, Note("2"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("first:1", "second:1", "second:2"));

  EXPECT_FALSE(manager_.RemoveEventListenerByType(type, &first_));
  // Filing again appends at the back, so `first_` now comes after `second_` and note 3 reaches
  // them in that order.
  ASSERT_TRUE(manager_.AddEventListener<NoteListener>(&first_));
  log_.Clear();
  manager_.EnqueueEventCall(Past(), Note("3"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("second:3", "first:3"));
}

TEST_F(EventManagerImplTest, CallQueuedByACallWaitsForTheNextDispatch) {
  manager_.EnqueueTask(
      [this] {
        log_.Add("outer");
        // The due calls were moved out of the queue before the first one ran, so a call queued
        // here misses this batch even though it is due at once. Queueing from inside a call works
        // because the queue mutex is not held while calls run.
        manager_.EnqueueTask(LogTask("inner"), Clock::now());
      },
      Past());
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("outer"));
  manager_.DispatchEvents();
  EXPECT_THAT(log_.lines(), ElementsAre("outer", "inner"));
}

TEST_F(EventManagerImplTest, IgnoresAnEmptyTask) {
  // The null converts to an empty std::function. Invoking one throws std::bad_function_call, which
  // is what the next line would catch had it been queued.
  manager_.EnqueueTask(nullptr, Past());
  EXPECT_NO_THROW(manager_.DispatchEvents());
}

// The caller of EnqueueTask keeps nothing of its task once the task is
// queued: a copy left in a moved-from object would die on the caller after a
// dispatch on another thread may have run the task. A copy dying on the
// caller dispatches, to see whether the task was queued already.
TEST(EventManagerImpl, EnqueuerKeepsNoCopyOfAQueuedTask) {
  EventManagerImpl manager;
  auto state = std::make_shared<HandOverProbe::State>();
  HandOverProbe::State* const seen = state.get();
  // Captures a plain pointer because the state itself owns this function; a shared pointer to the
  // state would form a cycle and keep it alive forever.
  state->handed_over = [&manager, seen] {
    manager.DispatchEvents();
    return seen->ran.load();
  };
  manager.EnqueueTask(HandOverProbe(state), Clock::now());
  // Cleared before the next dispatch: the queued copy dies inside DispatchEvents, which must not
  // be entered again from there.
  state->handed_over = nullptr;
  EXPECT_FALSE(state->copy_outlived_hand_over);
  manager.DispatchEvents();
  EXPECT_TRUE(state->ran);
}

TEST(EventManagerImpl, DestructionDropsQueuedCallsUnrun) {
  auto token = std::make_shared<int>(0);
  bool ran = false;
  {
    EventManagerImpl manager;
    manager.EnqueueTask([token, &ran] { ran = true; }, Clock::now());
  }
  EXPECT_FALSE(ran);
  // The queued closure held a second reference. A count of 1 shows that it was destroyed with the
  // manager, not merely left unrun.
  EXPECT_EQ(token.use_count(), 1);
}

TEST(EventManagerImpl, ListenerTypeIdsAreStableAndDistinct) {
  const unsigned lifetime = LifetimeEventListener::StaticTypeId();
  EXPECT_NE(lifetime, kInvalidTypeId);
  // Compares addresses, not values: each call must return the same object.
  EXPECT_EQ(&LifetimeEventListener::StaticTypeId(),
            &LifetimeEventListener::StaticTypeId());
  EXPECT_EQ(LifetimeEventListener::StaticTypeId(), lifetime);
  EXPECT_NE(NoteListener::StaticTypeId(), lifetime);
  EXPECT_NE(NoteListener::StaticTypeId(), OtherListener::StaticTypeId());
}

// Pins the virtual table layout that callers are compiled against. A virtual method inserted ahead
// of EnqueueEventCall would move it from slot 5 to 6 and shift those behind it.
TEST(EventManagerImpl, KeepsTheSlotOrderOfItsInterfaces) {
  using runtime_testing::VirtualSlot;
  // Slots 0 and 1 hold the destructor pair.
  EXPECT_THAT(
      (std::vector<int>{VirtualSlot(&EventManager::EnqueueTask),
                        VirtualSlot(&EventManager::AddEventListenerByType),
                        VirtualSlot(&EventManager::RemoveEventListenerByType),
                        VirtualSlot(&EventManager::EnqueueEventCall),
                        VirtualSlot(&EventManager::EnqueueEventCallAndBlock)}),
      ElementsAre(2, 3, 4, 5, 6));
  // An override takes the slot of the method it overrides.
  EXPECT_EQ(VirtualSlot(&EventManagerImpl::EnqueueEventCallAndBlock), 6);
  EXPECT_THAT(
      (std::vector<int>{VirtualSlot(&LifetimeEventListener::OnAppQuitRequest),
                        VirtualSlot(&LifetimeEventListener::OnAppPause),
                        VirtualSlot(&LifetimeEventListener::OnAppResume)}),
      ElementsAre(2, 3, 4));
  // DispatchEvents is not virtual and has no slot, which the helper reports as -1.
  EXPECT_EQ(VirtualSlot(&EventManagerImpl::DispatchEvents), -1);
}

// Runs frames on the calling thread until `stop` is notified.
void DispatchUntil(EventManagerImpl* manager, Notification* stop) {
  // `stop` is looked at only between frames: a dispatch in progress finishes, and calls queued
  // after the last one stay unrun. The notification has to come from another thread or from a
  // dispatched call.
  while (!stop->HasBeenNotified()) {
    manager->DispatchEvents();
    std::this_thread::yield();
  }
}

TEST(EventManagerImplThreaded, BlockingEnqueueReturnsOnlyAfterItsCallRan) {
  struct Case {
    const char* name;
    std::chrono::milliseconds delay;  // Of the call's due time.
    bool has_listener;
  };
  const Case kCases[] = {
      {"due now, typed", std::chrono::milliseconds(0), true},
      {"due later, typed", std::chrono::milliseconds(30), true},
      {"typed without listeners", std::chrono::milliseconds(0), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventManagerImpl manager;
    Log log;
    RecordingListener listener("listener", &log);
    if (c.has_listener) {
      ASSERT_TRUE(manager.AddEventListener<NoteListener>(&listener));
    }
    std::atomic<bool> call_done{false};
    std::atomic<bool> done_at_release{false};
    Notification released;
    // Runs inside the dispatch and holds it for up to 30 ms. A correctly blocked caller cannot
    // notify `released` in that time, so the wait runs out and `call_done` is set before the
    // caller resumes.
    listener.set_reaction([&] {
      // A caller released ahead of its call would be seen here.
      released.WaitFor(std::chrono::milliseconds(30));
    });
    std::thread caller([&] {
      EventManager::EventCall call = Note("blocking");
      // Wraps the note so that the flag is set only after the listener has returned. The original
      // function is copied into the capture before `call.second` is overwritten.
      call.second = [inner = call.second, &call_done](EventListener* l) {
        inner(l);
        call_done = true;
      };
      manager.EnqueueEventCallAndBlock(Clock::now() + c.delay, std::move(call));
      done_at_release = call_done.load();
      released.Notify();
    });
    // The frame loop runs here and the blocking call on its own thread, since a dispatching thread
    // that blocked would wait for itself. With the 30 ms delay, early frames find nothing due.
    DispatchUntil(&manager, &released);
    caller.join();
    // Without a listener the wrapper never runs and the flag stays false, yet the caller is still
    // released, because the completion marker is an untyped call that needs no listener.
    EXPECT_EQ(done_at_release, c.has_listener);
  }
}

TEST(EventManagerImplThreaded, BlockingPlainTaskReleasesItsCallerAfterItRan) {
  EventManagerImpl manager;
  std::atomic<bool> task_done{false};
  std::atomic<bool> done_at_release{false};
  Notification released;
  std::thread caller([&] {
    manager.EnqueueEventCallAndBlock(
        Clock::now(), {kInvalidTypeId, [&](EventListener* listener) {
                         EXPECT_EQ(listener, nullptr);
                         // Gives a caller released too early 30 ms to read `task_done` while it is
                         // still false.
                         released.WaitFor(std::chrono::milliseconds(30));
                         task_done = true;
                       }});
    done_at_release = task_done.load();
    released.Notify();
  });
  DispatchUntil(&manager, &released);
  caller.join();
  EXPECT_TRUE(done_at_release);
}

TEST(EventManagerImplThreaded, ProducersOnManyThreadsLoseNoCall) {
  constexpr int kProducers = 4;
  constexpr int kCallsPerProducer = 2000;
  EventManagerImpl manager;
  std::atomic<int> runs{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&] {
      for (int i = 0; i < kCallsPerProducer; ++i)
        manager.EnqueueTask([&runs] { ++runs; }, Clock::now());
    });
  }
  Notification all_run;
  std::thread checker([&] {
    // Joining the producers proves only that all 4 * 2000 = 8000 calls are queued. The loop may
    // stop only after they have run, hence the wait on `runs`; a lost call would show up as a hang
    // here.
    for (std::thread& producer : producers) producer.join();
    while (runs != kProducers * kCallsPerProducer) std::this_thread::yield();
    all_run.Notify();
  });
  DispatchUntil(&manager, &all_run);
  checker.join();
  EXPECT_EQ(runs, kProducers * kCallsPerProducer);
}

TEST(EventManagerImplThreaded, RemovedListenerMayBeDestroyedAtOnce) {
  // Once removal has returned true on another thread, no dispatch calls the
  // listener again, so destroying it right away is safe (the sanitizers
  // check). Listener r may still get notes queued before its removal, but
  // never one of a later round.
  EventManagerImpl manager;
  Log log;
  Notification stop;
  std::thread render([&] { DispatchUntil(&manager, &stop); });
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    auto listener =
        std::make_unique<RecordingListener>(std::to_string(round), &log);
    ASSERT_TRUE(manager.AddEventListener<NoteListener>(listener.get()));
    manager.EnqueueEventCall(Clock::now(), Note(std::to_string(round)));
    // A dispatch holds the listener mutex while it delivers, so this removal waits for a running
    // one to end before it returns.
    ASSERT_TRUE(manager.RemoveEventListenerByType(NoteListener::StaticTypeId(),
                                                  listener.get()));
    listener.reset();
    // Queued after this round's listener is gone: it is dropped, or it reaches a listener of a
    // later round.
    manager.EnqueueEventCall(Clock::now(), Note(std::to_string(round)));
  }
  stop.Notify();
  render.join();
  for (const std::string& line : log.lines()) {
    const size_t colon = line.find(':');
    ASSERT_NE(colon, std::string::npos);
    // A line reads "<listener round>:<note round>". Listener 6 may log "6:5", a note left over
    // from round 5, but "6:7" would mean that it was called after its removal.
    EXPECT_LE(std::stoi(line.substr(colon + 1)),
              std::stoi(line.substr(0, colon)))
        << line;
  }
}

}  // namespace
}  // namespace lumo
