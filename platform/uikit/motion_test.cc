/*
 * Feeds hand-made samples into the shared sample source and checks which handlers of a motion
 * manager run, how often and on which queue. A sample goes from the source to the started stream
 * and from there to the handler's queue, so the tests wait for that queue, or drain the main run
 * loop, before they read what a handler recorded. The count returned by a deliver call shows at
 * once whether a started stream was reached.
 */
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/cm_motion_manager.h"
#include "platform/uikit/uikit_testing.h"

namespace {

using ::testing::ElementsAre;

std::shared_ptr<CMDeviceMotion> Motion(double timestamp, double gx) {
  auto sample = std::make_shared<CMDeviceMotion>();
  sample->setTimestamp(timestamp);
  sample->setGravity({gx, 0, 0});
  return sample;
}

class MotionTest : public ::testing::Test {
 protected:
  // Members are built in declaration order and destroyed in reverse, so the reset object exists
  // before the source is fetched and outlives the test body.
  uikit_testing::ScopedToolkitReset reset_;
  MotionSampleSource& source_ = MotionSampleSource::Get();
};

TEST_F(MotionTest, SamplesReachActiveStreamsOnTheirQueue) {
  auto manager = New<CMMotionManager>();
  auto queue = New<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);  // The handlers in order.
  EXPECT_TRUE(manager->isDeviceMotionAvailable());
  EXPECT_FALSE(manager->isDeviceMotionActive());
  EXPECT_EQ(source_.DeliverDeviceMotion(Motion(1, 0)), 0u)
      << "nothing is delivered before the start";

  std::vector<double> seen;  // Written on the queue only.
  std::atomic<bool> off_queue{false};
  manager->setDeviceMotionUpdateInterval(0.5);
  manager->startDeviceMotionUpdatesToQueue(
      queue, [&](const std::shared_ptr<CMDeviceMotion>& motion,
                 const std::shared_ptr<NSError>& error) {
        // Handlers run away from the test thread, so the flag is atomic and the check is made
        // here, not with an expectation inside the handler.
        if (NSOperationQueue::currentQueue() != queue) off_queue = true;
        // A failed reading arrives with a null motion and is recorded as -1, which keeps it apart
        // from the real sample's 0.25.
        seen.push_back(motion ? motion->gravity().x : -1);
        (void)error;
      });
  EXPECT_TRUE(manager->isDeviceMotionActive());
  EXPECT_EQ(manager->deviceMotionUpdateInterval(), 0.5);
  EXPECT_EQ(source_.DeliverDeviceMotion(Motion(2, 0.25)), 1u);
  EXPECT_EQ(
      source_.DeliverAccelerometer(std::make_shared<CMAccelerometerData>()), 0u)
      << "other streams are not started";
  EXPECT_EQ(source_.DeliverDeviceMotion(
                nullptr, NSError::errorWithDomain("CMErrorDomain", 102)),
            1u);
  // Both deliveries have only been queued so far; without this wait, reading the plain vector
  // would race with the handler.
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_THAT(seen, ElementsAre(0.25, -1));
  EXPECT_FALSE(off_queue.load());
  EXPECT_EQ(manager->deviceMotion()->timestamp(), 2)
      << "a failed reading keeps the latest sample";

  manager->stopDeviceMotionUpdates();
  EXPECT_FALSE(manager->isDeviceMotionActive());
  EXPECT_EQ(source_.DeliverDeviceMotion(Motion(3, 1)), 0u);
}

TEST_F(MotionTest, UnavailableSensorsDoNotStart) {
  source_.set_availability({/*accelerometer=*/true, /*device_motion=*/true,
                            /*magnetometer=*/false});
  auto manager = New<CMMotionManager>();
  EXPECT_FALSE(manager->isMagnetometerAvailable());
  // Starting a stream whose sensor is unavailable must have no effect: it stays inactive and a
  // delivery reaches 0 streams.
  manager->startMagnetometerUpdatesToQueue(
      NSOperationQueue::mainQueue(),
      [](const std::shared_ptr<CMMagnetometerData>&,
         const std::shared_ptr<NSError>&) {});
  EXPECT_FALSE(manager->isMagnetometerActive());
  EXPECT_EQ(source_.DeliverMagnetometer(std::make_shared<CMMagnetometerData>()),
            0u);
}

TEST_F(MotionTest, SamplesFromManyThreadsRunOneAtATimeOnASerialQueue) {
  auto manager = New<CMMotionManager>();
  auto queue = New<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  std::atomic<int> running{0}, overlaps{0}, count{0};
  manager->startAccelerometerUpdatesToQueue(
      queue, [&](const std::shared_ptr<CMAccelerometerData>&,
                 const std::shared_ptr<NSError>&) {
        // The increment yields the new value, so a handler that enters while another is still
        // inside sees 2 and records an overlap.
        if (++running > 1) ++overlaps;
        ++count;
        --running;
      });
  std::vector<std::thread> sensors;
  for (int t = 0; t < 4; ++t) {
    sensors.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        source_.DeliverAccelerometer(std::make_shared<CMAccelerometerData>());
      }
    });
  }
  // The threads are joined first so that every sample is already handed over when the queue wait
  // begins; 4 threads of 50 samples give 200 calls.
  for (auto& thread : sensors) thread.join();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(count.load(), 200);
  EXPECT_EQ(overlaps.load(), 0);
  manager->stopAccelerometerUpdates();
}

TEST_F(MotionTest, MainQueueHandlersRunOnTheMainRunLoop) {
  auto manager = New<CMMotionManager>();
  int calls = 0;
  manager->startDeviceMotionUpdatesToQueue(
      NSOperationQueue::currentQueue(),
      [&](const std::shared_ptr<CMDeviceMotion>&,
          const std::shared_ptr<NSError>&) { ++calls; });
  source_.DeliverDeviceMotion(Motion(1, -1));
  // Delivery must only post the handler, even from the main thread; it runs once the loop turns,
  // so a plain int is enough here.
  EXPECT_EQ(calls, 0);
  MainRunLoop::Get().RunUntilIdle();
  EXPECT_EQ(calls, 1);
}

}  // namespace
