/*
 * Runs three motion streams on one motion manager and funnels their samples through Record. start
 * installs a handler on queue_; the handler passes each sample to Record, which drops it if its
 * timestamp equals the stored one and otherwise stores it before calling the callback. init must
 * run before start, stop or the availability getters, since it makes the objects they dereference.
 */
#include "sensors/sensor_helper.h"

#include <utility>

namespace {

// Update intervals of the three streams, in seconds.
constexpr double kAccelerometerUpdateInterval = 0.01;
constexpr double kGyroUpdateInterval = 0.01;
constexpr double kMagnetometerUpdateInterval = 0.1;

// A null sample compares equal to one stamped 0, so a first sample at 0 is dropped.
template <typename Sample>
NSTimeInterval TimestampOf(const std::shared_ptr<Sample>& sample) {
  return sample ? sample->timestamp() : 0;
}

}  // namespace

std::shared_ptr<SensorHelper> SensorHelper::sharedSensorHelper() {
  static dispatch_once_t once;
  static std::shared_ptr<SensorHelper>* shared = nullptr;
  // Concurrent first callers wait here until the block has finished, so `shared` is set by the
  // time it is dereferenced. The pointer on the heap is not deleted, so no static destructor
  // releases the helper at exit.
  dispatch_once(&once, [] {
    auto helper = Alloc<SensorHelper>();
    helper->init();
    shared = new std::shared_ptr<SensorHelper>(std::move(helper));
  });
  return *shared;
}

void SensorHelper::init() {
  NSObject::init();
  motion_manager_ = Alloc<CMMotionManager>();
  motion_manager_->init();
  queue_ = Alloc<NSOperationQueue>();
  queue_->init();
  // Running one operation at a time is what lets Record write the samples without a lock.
  queue_->setMaxConcurrentOperationCount(1);
  if (queue_->respondsToSelector("setQualityOfService:")) {
    queue_->setQualityOfService(NSQualityOfServiceUserInteractive);
  }
}

template <typename Sample>
void SensorHelper::Record(std::shared_ptr<Sample>* stored,
                          const std::shared_ptr<Sample>& sample,
                          const std::function<void()>& callback) {
  // Tests for a difference, not for a later time. After a sample at 4, a null one compares 0 with
  // 4, so it clears the store and calls the callback.
  if (TimestampOf(*stored) == TimestampOf(sample)) return;
  *stored = sample;
  // An empty callback would throw on the private queue, where nothing
  // catches; the sample is kept for the getters all the same.
  if (callback) callback();
}

void SensorHelper::start(NSUInteger sensor_type,
                         std::function<void()> callback) {
  // The handlers own this reference while the helper owns the manager that runs them; stop ends
  // that cycle.
  auto self = shared_as<SensorHelper>();
  switch (sensor_type) {
    case kSensorTypeAccelerometer:
      if (motion_manager_->isAccelerometerActive()) return;
      motion_manager_->setAccelerometerUpdateInterval(
          kAccelerometerUpdateInterval);
      // The error argument is ignored; a failure reaches Record only as a missing sample.
      motion_manager_->startAccelerometerUpdatesToQueue(
          queue_, [self, callback = std::move(callback)](
                      const std::shared_ptr<CMAccelerometerData>& data,
                      const std::shared_ptr<NSError>&) {
            Record(&self->accelerometer_data_, data, callback);
          });
      return;
    case kSensorTypeGyroscope:
      // This type means device motion here, in stop and in isGyroAvailable; the three have to stay
      // in step.
      if (motion_manager_->isDeviceMotionActive()) return;
      motion_manager_->setDeviceMotionUpdateInterval(kGyroUpdateInterval);
      motion_manager_->startDeviceMotionUpdatesToQueue(
          queue_, [self, callback = std::move(callback)](
                      const std::shared_ptr<CMDeviceMotion>& data,
                      const std::shared_ptr<NSError>&) {
            Record(&self->gyro_data_, data, callback);
          });
      return;
    case kSensorTypeMagnetometer:
      if (motion_manager_->isMagnetometerActive()) return;
      motion_manager_->setMagnetometerUpdateInterval(
          kMagnetometerUpdateInterval);
      motion_manager_->startMagnetometerUpdatesToQueue(
          queue_, [self, callback = std::move(callback)](
                      const std::shared_ptr<CMMagnetometerData>& data,
                      const std::shared_ptr<NSError>&) {
            Record(&self->magnetometer_data_, data, callback);
          });
      return;
    default:
      return;
  }
}

void SensorHelper::stop(NSUInteger sensor_type) {
  switch (sensor_type) {
    case kSensorTypeAccelerometer:
      motion_manager_->stopAccelerometerUpdates();
      return;
    case kSensorTypeGyroscope:
      motion_manager_->stopDeviceMotionUpdates();
      return;
    case kSensorTypeMagnetometer:
      motion_manager_->stopMagnetometerUpdates();
      return;
    default:
      return;
  }
}

bool SensorHelper::isAccelerometerAvailable() const {
  return motion_manager_->isAccelerometerAvailable();
}

bool SensorHelper::isGyroAvailable() const {
  return motion_manager_->isDeviceMotionAvailable();
}

bool SensorHelper::isMagnetometerAvailable() const {
  return motion_manager_->isMagnetometerAvailable();
}
