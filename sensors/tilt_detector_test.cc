/*
 * Drives the tilt detector with made-up timestamps, so the timing checks need no clock or sleep.
 * The table test and the subscription tests publish orientation events straight to the detector;
 * the others start from head poses, which pass through the converter to the detector and on to the
 * tilt listeners. Producers with counting hooks show when the chain subscribes upstream and when
 * it lets go. The last test runs that chain with publishing and registration on different threads.
 */
#include "sensors/tilt_detector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/kit/pose/device_orientation.h"
#include "platform/kit/pose/pose_state.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/rotation.h"
#include "platform/nacre/math/vector.h"
#include "sensors/motion_events.h"
#include "sensors/single_type_event_producer.h"

namespace lumo {
namespace {

using OrientationProducer = SingleTypeEventProducer<OrientationEvent>;
using PoseProducer = SingleTypeEventProducer<PoseState>;

constexpr int64_t Ms(int64_t milliseconds) { return milliseconds * 1000000; }

// Timestamps near these two ends differ by more than an int64_t can hold, which is why the
// detector subtracts them as unsigned values.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

OrientationEvent Orientation(int value, int64_t timestamp) {
  OrientationEvent event;
  event.orientation = device_orientation::DeviceOrientation(value);
  event.timestamp = timestamp;
  return event;
}

// The head rolled about the viewing axis; negative is to the wearer's right.
PoseState Pose(int64_t timestamp, double roll_degrees) {
  PoseState pose;
  pose.timestamp = timestamp;
  pose.rotation = nacre::Rotation<double>::FromAxisAndAngle(
      nacre::Vector<3, double>(0, 0, 1),
      nacre::Angle<double>::FromDegrees(roll_degrees));
  return pose;
}

// Counts the hook runs of an upstream producer.
struct HookCounts {
  std::atomic<int> registered{0};
  std::atomic<int> unregistered{0};
};

// The hooks keep the raw `counts` pointer, so `counts` must outlive the producer and any detector
// that may still unsubscribe from it.
template <typename T>
std::shared_ptr<SingleTypeEventProducer<T>> CountingProducer(
    HookCounts* counts) {
  return std::make_shared<SingleTypeEventProducer<T>>(
      [counts] { ++counts->registered; }, [counts] { ++counts->unregistered; });
}

// A tilt listener that records the timestamps it receives.
struct TiltRecorder {
  std::vector<int64_t> timestamps;
  // Captures this recorder's address, so a recorder must stay where it is: the listener of a copy
  // would still write to the original.
  std::function<void(TiltEvent)> listener = [this](TiltEvent event) {
    timestamps.push_back(event.timestamp);
  };
};

// Each case plays its events to a new detector. Traced for kGesture: 2 fills slot 0 from 0 to 100
// ms, 1 moves on to slot 1 at 100 ms, and at 250 ms the runs are exactly 100 and 150 ms long, the
// shortest that fire.
TEST(TiltDetector, FiresOnTheGestureTimings) {
  struct Event {
    int orientation;
    int64_t timestamp;
  };
  struct Case {
    const char* name;
    uint64_t cooldown_ms;
    std::vector<Event> events;
    std::vector<int64_t> want_tilts;
  };
  // Every case after the first few starts with this gesture, which tilts at
  // 250 ms.
  const std::vector<Event> kGesture = {
      {2, Ms(0)}, {2, Ms(100)}, {1, Ms(100)}, {1, Ms(250)}};
  auto after_gesture = [&](std::vector<Event> more) {
    std::vector<Event> events = kGesture;
    events.insert(events.end(), more.begin(), more.end());
    return events;
  };
  // In the interlude cases the stray value takes slot 1, and 1 then overwrites it with its own
  // start of 140 ms. The run of 2 in slot 0 survives, so the tilt comes at 290 ms. In the last
  // case the two gestures lie almost the whole int64_t range apart: a signed difference would
  // overflow, while the unsigned one is correctly longer than the 500 ms cooldown.
  const Case kCases[] = {
      {"2 for 100 ms, then 1 reaching 150 ms on its third event",
       500,
       {{2, Ms(0)}, {2, Ms(100)}, {1, Ms(110)}, {1, Ms(259)}, {1, Ms(260)}},
       {Ms(260)}},
      {"2 held 99 ms",
       0,
       {{2, Ms(0)}, {2, Ms(99)}, {1, Ms(110)}, {1, Ms(900)}},
       {}},
      {"reverse order",
       0,
       {{1, Ms(0)}, {1, Ms(200)}, {2, Ms(210)}, {2, Ms(400)}},
       {}},
      {"an interlude of 0 is overwritten",
       0,
       {{2, Ms(0)},
        {2, Ms(100)},
        {0, Ms(105)},
        {0, Ms(130)},
        {1, Ms(140)},
        {1, Ms(290)}},
       {Ms(290)}},
      {"an interlude of 3 is overwritten",
       0,
       {{2, Ms(0)}, {2, Ms(100)}, {3, Ms(120)}, {1, Ms(140)}, {1, Ms(290)}},
       {Ms(290)}},
      {"a first run of 1 fires nothing, however long",
       0,
       {{1, Ms(0)}, {1, Ms(10000)}},
       {}},
      {"after a tilt the ring starts empty",
       0,
       after_gesture({{1, Ms(260)}, {1, Ms(5000)}}),
       {Ms(250)}},
      // Were the event at 749 ms kept, 2 would be held 100 ms.
      {"cooldown 500 drops the event 499 ms after the tilt",
       500,
       after_gesture({{2, Ms(749)},
                      {2, Ms(750)},
                      {2, Ms(849)},
                      {1, Ms(860)},
                      {1, Ms(2000)}}),
       {Ms(250)}},
      {"cooldown 500 takes the event 500 ms after the tilt",
       500,
       after_gesture({{2, Ms(750)}, {2, Ms(850)}, {1, Ms(860)}, {1, Ms(1010)}}),
       {Ms(250), Ms(1010)}},
      // Were the event at 249 ms kept, 2 would be held 100 ms.
      {"cooldown 0 drops an event before the tilt",
       0,
       after_gesture({{2, Ms(249)}, {2, Ms(349)}, {1, Ms(350)}, {1, Ms(600)}}),
       {Ms(250)}},
      {"cooldown 0 takes an event at the tilt's own time",
       0,
       after_gesture({{2, Ms(250)}, {2, Ms(350)}, {1, Ms(360)}, {1, Ms(510)}}),
       {Ms(250), Ms(510)}},
      {"a cooldown too long for nanoseconds saturates",
       std::numeric_limits<uint64_t>::max(),
       after_gesture({{2, Ms(1000000)},
                      {2, Ms(1000100)},
                      {1, Ms(1000100)},
                      {1, Ms(1000250)}}),
       {Ms(250)}},
      {"timestamps far apart",
       500,
       {{2, kMin},
        {2, kMin + Ms(100)},
        {1, kMin + Ms(100)},
        {1, kMin + Ms(250)},
        {2, kMax - Ms(300)},
        {2, kMax - Ms(200)},
        {1, kMax - Ms(200)},
        {1, kMax - Ms(50)}},
       {kMin + Ms(250), kMax - Ms(50)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto orientations = std::make_shared<OrientationProducer>(nullptr, nullptr);
    TiltDetector detector(c.cooldown_ms, orientations);
    TiltRecorder recorder;
    detector.RegisterEventCallback(&recorder.listener);
    for (const Event& e : c.events) {
      orientations->OnEvent(Orientation(e.orientation, e.timestamp));
    }
    EXPECT_EQ(recorder.timestamps, c.want_tilts);
    detector.UnregisterEventCallback(&recorder.listener);
  }
}

TEST(TiltDetector, ListensToOrientationsOnlyWhileItHasTiltListeners) {
  HookCounts upstream;
  auto orientations = CountingProducer<OrientationEvent>(&upstream);
  auto detector = std::make_unique<TiltDetector>(0, orientations);
  EXPECT_EQ(upstream.registered.load(), 0);

  // Nobody listens yet, so this run of 2 never reaches the ring.
  orientations->OnEvent(Orientation(2, Ms(0)));
  orientations->OnEvent(Orientation(2, Ms(100)));
  TiltRecorder first;
  TiltRecorder second;
  detector->RegisterEventCallback(&first.listener);
  detector->RegisterEventCallback(&second.listener);
  EXPECT_EQ(upstream.registered.load(), 1);
  orientations->OnEvent(Orientation(1, Ms(110)));
  orientations->OnEvent(Orientation(1, Ms(260)));
  // Orientation 1 was held for 150 ms, but the other slot still has its initial orientation 0. Had
  // the earlier run of 2 been seen, a tilt would have fired at 260 ms.
  EXPECT_TRUE(first.timestamps.empty());

  for (int64_t t : {300, 400}) orientations->OnEvent(Orientation(2, Ms(t)));
  for (int64_t t : {400, 550}) orientations->OnEvent(Orientation(1, Ms(t)));
  EXPECT_EQ(first.timestamps, std::vector<int64_t>{Ms(550)});
  EXPECT_EQ(second.timestamps, std::vector<int64_t>{Ms(550)});

  detector->UnregisterEventCallback(&first.listener);
  EXPECT_EQ(upstream.unregistered.load(), 0);
  detector->UnregisterEventCallback(&second.listener);
  EXPECT_EQ(upstream.unregistered.load(), 1);

  // Destruction unsubscribes a detector that still has a listener.
  detector->RegisterEventCallback(&first.listener);
  EXPECT_EQ(upstream.registered.load(), 2);
  // The base destructor runs no hook, so the second unsubscription comes from ~TiltDetector
  // itself.
  detector.reset();
  EXPECT_EQ(upstream.unregistered.load(), 2);
}

TEST(TiltDetector, ConverterSubscribesToPosesFromConstruction) {
  HookCounts upstream;
  auto poses = CountingProducer<PoseState>(&upstream);
  auto detector = std::make_unique<TiltDetector>(0, poses);
  EXPECT_EQ(upstream.registered.load(), 1);

  // The first tilt listener's subscription is a duplicate; the last one
  // leaving unsubscribes the converter, and the next first one subscribes it
  // again.
  TiltRecorder recorder;
  detector->RegisterEventCallback(&recorder.listener);
  EXPECT_EQ(upstream.registered.load(), 1);
  detector->UnregisterEventCallback(&recorder.listener);
  EXPECT_EQ(upstream.unregistered.load(), 1);
  detector->RegisterEventCallback(&recorder.listener);
  EXPECT_EQ(upstream.registered.load(), 2);

  // The detector's destructor removes the converter's last listener, and that hook unsubscribes
  // from the poses. The converter's own destructor then tries once more, finds nothing registered
  // and leaves the count at 2.
  detector.reset();
  EXPECT_EQ(upstream.unregistered.load(), 2);
}

TEST(TiltDetector, LogsAMissingPoseProducerAndNeverFires) {
  // Must exist before the detector, whose constructor already logs the first error.
  nacre::ScopedLogCapture capture;
  // The typed empty pointer selects the pose constructor; a bare nullptr would fit both overloads
  // and not compile.
  TiltDetector detector(0, std::shared_ptr<PoseProducer>());
  const char kMessage[] =
      "PoseToOrientationConvertor: Unable to register for pose states";
  ASSERT_EQ(capture.entries().size(), 1u);
  EXPECT_TRUE(capture.Contains(nacre::LogSeverity::kError, kMessage));

  // Every first listener tries again.
  TiltRecorder first;
  TiltRecorder second;
  detector.RegisterEventCallback(&first.listener);
  detector.RegisterEventCallback(&second.listener);
  EXPECT_EQ(capture.entries().size(), 2u);
  detector.UnregisterEventCallback(&first.listener);
  detector.UnregisterEventCallback(&second.listener);
  detector.RegisterEventCallback(&first.listener);
  EXPECT_EQ(capture.entries().size(), 3u);
  for (const auto& entry : capture.entries()) {
    EXPECT_EQ(entry.severity, nacre::LogSeverity::kError);
    EXPECT_EQ(entry.message, kMessage);
  }
  detector.UnregisterEventCallback(&first.listener);
}

TEST(TiltDetector, NullOrientationProducerNeverFires) {
  TiltDetector detector(0, std::shared_ptr<OrientationProducer>());
  TiltRecorder recorder;
  detector.RegisterEventCallback(&recorder.listener);
  detector.UnregisterEventCallback(&recorder.listener);
  EXPECT_TRUE(recorder.timestamps.empty());
}

// Head poses at 60 Hz: level, rolled to the right into portrait and back. The
// roll passes 45 degrees at 410 ms on the way out and at 910 ms on the way
// back.
TEST(TiltDetector, SeesOneTiltInAHeadPoseStream) {
  // Ramps down over 200 ms, holds at -90 and ramps back over 200 ms. At 410 ms it gives -90 * 100
  // / 200 = -45.
  auto roll_degrees = [](double t_ms) {
    if (t_ms < 310) return 0.0;
    if (t_ms < 510) return -90.0 * (t_ms - 310) / 200;
    if (t_ms < 810) return -90.0;
    if (t_ms < 1010) return -90.0 + 90.0 * (t_ms - 810) / 200;
    return 0.0;
  };
  // The LL keeps the product in 64 bits; k = 3 would already overflow a 32-bit int. The division
  // truncates, yet samples 55 and 64 come out as 916666666 and 1066666666, exactly 150 ms apart.
  auto sample_time = [](int k) -> int64_t { return k * 1000000000LL / 60; };

  auto poses = std::make_shared<PoseProducer>(nullptr, nullptr);
  TiltDetector detector(500, poses);
  TiltRecorder recorder;
  detector.RegisterEventCallback(&recorder.listener);
  // Covers two seconds. The tilt at 1066.7 ms starts a cooldown that ends at 1566.7 ms, and the
  // head stays level from then on, so no second gesture follows.
  for (int k = 0; k < 120; ++k) {
    poses->OnEvent(Pose(sample_time(k), roll_degrees(sample_time(k) / 1e6)));
  }
  // Sample 55 (916.7 ms) starts the landscape run; sample 64 is the first at
  // least 150 ms after it.
  EXPECT_EQ(recorder.timestamps, std::vector<int64_t>{sample_time(64)});
  detector.UnregisterEventCallback(&recorder.listener);
}

// Poses arrive on a publishing thread while another thread adds and removes
// the tilt listener, which subscribes and unsubscribes the whole chain.
TEST(TiltDetector, PosesFlowWhileTiltListenersComeAndGo) {
  constexpr int kCycles = 200;
  HookCounts upstream;
  auto poses = CountingProducer<PoseState>(&upstream);
  TiltDetector detector(0, poses);

  std::atomic<int> tilts{0};
  std::function<void(TiltEvent)> listener = [&](TiltEvent) { ++tilts; };
  std::atomic<bool> done{false};
  std::thread publisher([&] {
    // Each round of 30 poses, 10 ms apart, is a full gesture.
    for (int64_t k = 0; !done || k < 3000; ++k) {
      // The 12 rolled poses span 110 ms from first to last and the 18 level ones 170 ms, so both
      // runs are held long enough.
      poses->OnEvent(Pose(Ms(10 * k), k % 30 < 12 ? -90.0 : 0.0));
    }
  });
  // A delivery nests the read locks of the poses, the converter and the detector, in that order.
  // Hooks run after their producer's write lock is released, so this thread holds none of these
  // locks while it waits for another, and the two threads cannot deadlock.
  for (int i = 0; i < kCycles; ++i) {
    detector.RegisterEventCallback(&listener);
    detector.UnregisterEventCallback(&listener);
  }
  // Gestures published after the last unregistration must not raise this number. The number itself
  // depends on timing, so it is not checked.
  const int tilts_after_last_unregister = tilts.load();
  done = true;
  publisher.join();

  EXPECT_EQ(tilts.load(), tilts_after_last_unregister);
  // The constructor subscribes once, the first cycle's subscription is a duplicate, and the other
  // 199 cycles add one each: 200 in all. Each cycle also unsubscribes once. The detector is still
  // alive here, so its destructor has no part in the counts.
  EXPECT_EQ(upstream.registered.load(), kCycles);
  EXPECT_EQ(upstream.unregistered.load(), kCycles);
}

}  // namespace
}  // namespace lumo
