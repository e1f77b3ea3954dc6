/*
 * Exercises the sensor helper with samples and errors injected by hand, so no test depends on real
 * motion hardware. A table describes each of the three streams through the same set of functions,
 * and most tests run one body over that table. A delivered sample is handled on the helper's
 * private queue, not on the delivering thread, so a test delivers, waits for the queue to drain
 * and only then checks what was stored or counted. Tests use a helper of their own, except the
 * last one, which checks the process-wide instance.
 */
#include "sensors/sensor_helper.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/uikit/cm_motion_manager.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/uikit_testing.h"

// Relies on the friend declaration in SensorHelper to reach its private motion manager and queue,
// which have no public getters.
class SensorHelperTestPeer {
 public:
  static CMMotionManager& MotionManager(const SensorHelper& helper) {
    return *helper.motion_manager_;
  }
  static const std::shared_ptr<NSOperationQueue>& Queue(
      const SensorHelper& helper) {
    return helper.queue_;
  }
};

namespace {

// Sets only the timestamp, because that is all the helper compares when it decides whether a
// sample is new.
template <typename Sample>
std::shared_ptr<Sample> SampleAt(double timestamp) {
  auto sample = std::make_shared<Sample>();
  sample->setTimestamp(timestamp);
  return sample;
}

// One of the three streams, seen from the sample source and the helper.
struct Stream {
  std::string name;
  NSUInteger type;
  // The update interval in seconds that start must set; it is compared exactly.
  double interval;
  // Delivers a sample taken at `timestamp`; a negative one delivers an
  // error without a sample. Returns how many managers got it.
  std::function<size_t(double timestamp)> deliver;
  // Returns the stored sample as the common base type, so one test body can read the timestamp of
  // any stream.
  std::function<std::shared_ptr<CMLogItem>(const SensorHelper&)> stored;
  std::function<bool(const CMMotionManager&)> active;
  std::function<double(const CMMotionManager&)> interval_of;
  // Changes the interval directly on the manager, without the helper knowing.
  std::function<void(CMMotionManager&, double)> set_interval;
};

std::shared_ptr<NSError> ReadingFailed() {
  return NSError::errorWithDomain("CMErrorDomain", 102);
}

// The lambdas capture `source` by reference, which binds them to the object it refers to and not
// to the local name, so they remain usable after this function returns.
std::vector<Stream> AllStreams() {
  MotionSampleSource& source = MotionSampleSource::Get();
  return {
      {"accelerometer", kSensorTypeAccelerometer, 0.01,
       [&source](double t) {
         // Zero is not an error here: 0 delivers a real sample stamped 0, while -1 delivers a null
         // sample with an error.
         return t < 0 ? source.DeliverAccelerometer(nullptr, ReadingFailed())
                      : source.DeliverAccelerometer(
                            SampleAt<CMAccelerometerData>(t));
       },
       [](const SensorHelper& h) { return h.accelerometerData(); },
       [](const CMMotionManager& m) { return m.isAccelerometerActive(); },
       [](const CMMotionManager& m) { return m.accelerometerUpdateInterval(); },
       [](CMMotionManager& m, double i) {
         m.setAccelerometerUpdateInterval(i);
       }},
      {"gyro", kSensorTypeGyroscope, 0.01,
       [&source](double t) {
         return t < 0 ? source.DeliverDeviceMotion(nullptr, ReadingFailed())
                      : source.DeliverDeviceMotion(SampleAt<CMDeviceMotion>(t));
       },
       [](const SensorHelper& h) { return h.gyroData(); },
       [](const CMMotionManager& m) { return m.isDeviceMotionActive(); },
       [](const CMMotionManager& m) { return m.deviceMotionUpdateInterval(); },
       [](CMMotionManager& m, double i) {
         m.setDeviceMotionUpdateInterval(i);
       }},
      {"magnetometer", kSensorTypeMagnetometer, 0.1,
       [&source](double t) {
         return t < 0 ? source.DeliverMagnetometer(nullptr, ReadingFailed())
                      : source.DeliverMagnetometer(
                            SampleAt<CMMagnetometerData>(t));
       },
       [](const SensorHelper& h) { return h.magnetometerData(); },
       [](const CMMotionManager& m) { return m.isMagnetometerActive(); },
       [](const CMMotionManager& m) { return m.magnetometerUpdateInterval(); },
       [](CMMotionManager& m, double i) {
         m.setMagnetometerUpdateInterval(i);
       }},
  };
}

class SensorHelperTest : public ::testing::Test {
 protected:
  ~SensorHelperTest() override {
    // A running stream's handler holds the helper; stopping breaks the cycle.
    for (NSUInteger type = 0; type < 3; ++type) helper_->stop(type);
    // Lets handlers that are already queued finish while the helper and its queue still exist.
    WaitForHandlers();
  }

  CMMotionManager& manager() {
    return SensorHelperTestPeer::MotionManager(*helper_);
  }
  const std::shared_ptr<NSOperationQueue>& queue() {
    return SensorHelperTestPeer::Queue(*helper_);
  }
  // Samples and the tests' counters are written on the queue without a lock, so this wait must
  // come before the test thread reads them.
  void WaitForHandlers() { queue()->waitUntilAllOperationsAreFinished(); }

  // Declared before `helper_`, so it is constructed before the helper and destroyed after it.
  uikit_testing::ScopedToolkitReset reset_;
  // A fresh instance instead of the shared one, so that no stored sample or running stream carries
  // over between tests.
  std::shared_ptr<SensorHelper> helper_ = New<SensorHelper>();
};

TEST_F(SensorHelperTest, PrivateQueueIsSerialAndUserInteractive) {
  EXPECT_EQ(queue()->maxConcurrentOperationCount(), 1);
  EXPECT_EQ(queue()->qualityOfService(), NSQualityOfServiceUserInteractive);
  EXPECT_NE(queue(), NSOperationQueue::mainQueue());

  // Before 8.0 a queue has no quality of service to set.
  PlatformSettings::Current().system_version = "7.1";
  // The queue is made in init, so the version has to change before this second helper is created;
  // `helper_` was built earlier, in the fixture.
  auto older = New<SensorHelper>();
  EXPECT_EQ(SensorHelperTestPeer::Queue(*older)->qualityOfService(),
            NSQualityOfServiceDefault);
  EXPECT_EQ(SensorHelperTestPeer::Queue(*older)->maxConcurrentOperationCount(),
            1);
}

TEST_F(SensorHelperTest, StartSetsTheIntervalAndStopEndsTheStream) {
  for (const Stream& stream : AllStreams()) {
    SCOPED_TRACE(stream.name);
    EXPECT_FALSE(stream.active(manager()));
    helper_->start(stream.type, [] {});
    EXPECT_TRUE(stream.active(manager()));
    EXPECT_EQ(stream.interval_of(manager()), stream.interval);
    // Looks only at types not visited yet: with the accelerometer (0) running it checks 1 and 2,
    // with the magnetometer (2) it checks none.
    for (const Stream& other : AllStreams()) {
      if (other.type > stream.type) {
        EXPECT_FALSE(other.active(manager())) << other.name;
      }
    }
    helper_->stop(stream.type);
    EXPECT_FALSE(stream.active(manager()));
    EXPECT_EQ(stream.deliver(1), 0u);
  }
}

TEST_F(SensorHelperTest, ReportsOnlySamplesWithANewTimestamp) {
  for (const Stream& stream : AllStreams()) {
    SCOPED_TRACE(stream.name);
    std::vector<double> reported;  // Written on the queue.
    helper_->start(stream.type, [&] {
      reported.push_back(stream.stored(*helper_)->timestamp());
    });
    // The first sample at 0 equals "no sample yet" and is dropped.
    for (double t : {0.0, 1.0, 1.0, 2.5, 2.5, 2.5, 3.0}) stream.deliver(t);
    WaitForHandlers();
    // Of seven deliveries three are reported: 0.0 matches the initial state, and the repeats of
    // 1.0 and 2.5 match the sample already stored.
    EXPECT_EQ(reported, (std::vector<double>{1.0, 2.5, 3.0}));
    EXPECT_EQ(stream.stored(*helper_)->timestamp(), 3.0);
    helper_->stop(stream.type);
    ASSERT_NE(stream.stored(*helper_), nullptr) << "stop keeps the sample";
    EXPECT_EQ(stream.stored(*helper_)->timestamp(), 3.0);
  }
}

TEST_F(SensorHelperTest, AnErrorWithoutSampleClearsTheStoredOne) {
  for (const Stream& stream : AllStreams()) {
    SCOPED_TRACE(stream.name);
    int calls = 0;  // Written on the queue.
    helper_->start(stream.type, [&] { ++calls; });
    stream.deliver(4);
    stream.deliver(-1);  // An error and no sample.
    stream.deliver(-1);  // Nothing stored any more: equal, not reported.
    WaitForHandlers();
    // The sample at 4 differs from the initial 0, and the first error differs from 4 because a
    // missing sample counts as 0. The second error compares 0 with 0 and is not reported.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stream.stored(*helper_), nullptr);
  }
}

TEST_F(SensorHelperTest, AnEmptyCallbackStillStoresTheSamples) {
  for (const Stream& stream : AllStreams()) {
    SCOPED_TRACE(stream.name);
    // The null pointer becomes an empty std::function, which would throw if called, so the helper
    // has to test it before each call.
    helper_->start(stream.type, nullptr);
    EXPECT_TRUE(stream.active(manager()));
    stream.deliver(1);
    stream.deliver(2);
    WaitForHandlers();
    ASSERT_NE(stream.stored(*helper_), nullptr);
    EXPECT_EQ(stream.stored(*helper_)->timestamp(), 2.0);
  }
}

TEST_F(SensorHelperTest, SecondStartKeepsTheFirstCallbackAndInterval) {
  for (const Stream& stream : AllStreams()) {
    SCOPED_TRACE(stream.name);
    int first = 0, second = 0;  // Written on the queue.
    helper_->start(stream.type, [&] { ++first; });
    // 0.5 differs from the start values of all streams (0.01 and 0.1), so a second start that
    // reset the interval would show.
    stream.set_interval(manager(), 0.5);  // Left alone by a second start.
    helper_->start(stream.type, [&] { ++second; });
    EXPECT_EQ(stream.interval_of(manager()), 0.5);
    stream.deliver(1);
    WaitForHandlers();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // After a stop, a start installs its callback and interval again.
    helper_->stop(stream.type);
    helper_->start(stream.type, [&] { ++second; });
    EXPECT_EQ(stream.interval_of(manager()), stream.interval);
    // Needs a timestamp other than 1: stop keeps the stored sample, so another one at 1 would
    // count as old and never reach the new callback.
    stream.deliver(2);
    WaitForHandlers();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
  }
}

TEST_F(SensorHelperTest, TypesPastTheThreeSelectNothing) {
  bool called = false;
  for (NSUInteger type : {NSUInteger{3}, NSUInteger{4}, NSUInteger{1000}}) {
    SCOPED_TRACE(type);
    helper_->start(type, [&] { called = true; });
    for (const Stream& stream : AllStreams()) {
      EXPECT_FALSE(stream.active(manager()));
      EXPECT_EQ(stream.deliver(1), 0u);
    }
  }
  // All three streams run before the unknown types are stopped, so a stop that hit any of them
  // would be noticed.
  for (const Stream& stream : AllStreams()) helper_->start(stream.type, [] {});
  helper_->stop(3);
  helper_->stop(7);
  for (const Stream& stream : AllStreams()) {
    SCOPED_TRACE(stream.name);
    EXPECT_TRUE(stream.active(manager()));
  }
  WaitForHandlers();
  EXPECT_FALSE(called);
}

TEST_F(SensorHelperTest, AvailabilityFollowsTheMotionManager) {
  struct Case {
    MotionSampleSource::Availability availability;
  };
  // Device motion differs from the other two sensors in the last two rows, so a gyro getter that
  // read one of their flags would fail.
  const Case kCases[] = {
      {{true, true, true}},
      {{false, true, false}},
      {{true, false, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.availability.accelerometer << c.availability.device_motion
                 << c.availability.magnetometer);
    // Availability changes after the helper was made, so the getters must ask at each call and not
    // remember an earlier answer.
    MotionSampleSource::Get().set_availability(c.availability);
    EXPECT_EQ(helper_->isAccelerometerAvailable(),
              c.availability.accelerometer);
    // The gyro stream is device motion, so that is what it reports.
    EXPECT_EQ(helper_->isGyroAvailable(), c.availability.device_motion);
    EXPECT_EQ(helper_->isMagnetometerAvailable(), c.availability.magnetometer);
  }
}

TEST_F(SensorHelperTest, CallbacksRunOnThePrivateQueueOneAtATime) {
  constexpr int kThreads = 4;
  constexpr int kSamplesPerThread = 200;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> off_queue{false};
  int calls = 0;  // Plain on purpose: racing writes would show up.
  const std::shared_ptr<NSOperationQueue> expected_queue = queue();
  // Kept in a named vector because the callbacks and the delivering threads hold references to its
  // elements beyond the loop that starts the streams.
  const std::vector<Stream> streams = AllStreams();
  for (const Stream& stream : streams) {
    helper_->start(stream.type, [&] {
      // fetch_add returns the count before the increment, so anything but 0 means another
      // callback, of any stream, has not finished.
      if (inside.fetch_add(1) != 0) overlapped = true;
      // Long enough for a second callback to arrive when the queue lets it.
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      if (NSOperationQueue::currentQueue() != expected_queue) off_queue = true;
      // The sample must be stored before the callback runs; a missing one is reported through the
      // same flag.
      if (stream.stored(*helper_) == nullptr) off_queue = true;
      ++calls;
      inside.fetch_sub(1);
    });
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&streams, i] {
      // Every sample of one stream has its own timestamp, so each is new.
      for (int n = 0; n < kSamplesPerThread; ++n) {
        const Stream& stream = streams[n % streams.size()];
        // Thread 0 uses timestamps 1 to 200 and thread 3 uses 601 to 800, so none repeats however
        // the threads interleave. Starting at 1 avoids 0, which would be dropped as equal to no
        // sample.
        stream.deliver(1 + i * kSamplesPerThread + n);
      }
    });
  }
  // Joining comes first, since the queue can only be drained for good once no thread delivers any
  // more.
  for (std::thread& thread : threads) thread.join();
  WaitForHandlers();
  EXPECT_FALSE(overlapped.load());
  EXPECT_FALSE(off_queue.load());
  // Holds only if no sample was dropped and no increment lost: 4 threads times 200 samples gives
  // 800 calls.
  EXPECT_EQ(calls, kThreads * kSamplesPerThread);
}

TEST(SensorHelperShared, IsOneInstanceForEveryThread) {
  constexpr int kThreads = 6;
  // Sized up front, so each thread writes its own element and the vector never reallocates under
  // them.
  std::vector<std::shared_ptr<SensorHelper>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back(
        [&seen, i] { seen[i] = SensorHelper::sharedSensorHelper(); });
  }
  for (std::thread& thread : threads) thread.join();
  // Checked first, because six null pointers would also compare equal below.
  ASSERT_NE(seen[0], nullptr);
  for (const auto& helper : seen) EXPECT_EQ(helper, seen[0]);
  EXPECT_EQ(SensorHelper::sharedSensorHelper(), seen[0]);
  EXPECT_EQ(
      SensorHelperTestPeer::Queue(*seen[0])->maxConcurrentOperationCount(), 1)
      << "the shared instance is initialised";
}

}  // namespace
