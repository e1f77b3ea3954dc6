// The process-wide access point to the phone's motion sensors: the
// accelerometer, device motion (reported as the "gyro" stream) and the
// magnetometer, each started and stopped by its sensor type.
//
//   auto sensors = SensorHelper::sharedSensorHelper();
//   sensors->start(kSensorTypeGyroscope, [sensors] {
//     std::shared_ptr<CMDeviceMotion> motion = sensors->gyroData();
//     ...  // runs on the helper's private queue
//   });
//   ...
//   sensors->stop(kSensorTypeGyroscope);
#ifndef SENSORS_SENSOR_HELPER_H_
#define SENSORS_SENSOR_HELPER_H_

#include <functional>
#include <memory>

#include "platform/uikit/cm_motion_manager.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/run_loop.h"

// Sensor types for start and stop; any other value selects nothing.
enum : NSUInteger {
  kSensorTypeAccelerometer = 0,  // Accelerometer samples, every 0.01 s.
  kSensorTypeGyroscope = 1,      // Device-motion samples, every 0.01 s.
  kSensorTypeMagnetometer = 2,   // Magnetometer samples, every 0.1 s.
};

// Wraps one motion manager and runs the handlers of all three streams on one
// private serial operation queue (user-interactive where the queue offers a
// quality of service). For each stream it keeps the latest sample and calls
// the stream's callback whenever a sample with a new timestamp arrives; the
// callback reads the sample through the getters.
//
// A stream's callback is fixed from start until stop: starting an active
// stream changes nothing. Each running stream's handler keeps the helper
// alive until the stream is stopped.
//
// Thread safety: sharedSensorHelper and the availability getters may be
// called from any thread; start and stop from any thread, one call at a
// time. Handlers, and so callbacks, run on the private queue one at a time.
// The samples are written only there and read without a lock: read them
// from a callback, or under the caller's own serialisation with the queue.
class SensorHelper : public NSObject {
 public:
  // Returns the one instance, made on the first call and kept for the life
  // of the process.
  static std::shared_ptr<SensorHelper> sharedSensorHelper();

  // Makes the motion manager and the private serial queue.
  void init() override;

  // Starts the stream of `sensor_type` with its update interval, calling
  // `callback` on the private queue after each sample with a new timestamp
  // has been stored. An empty `callback` starts the stream all the same; its
  // samples are then only stored. Does nothing when the stream is already
  // active (the callback installed then stays) or the type is none of the
  // three.
  void start(NSUInteger sensor_type, std::function<void()> callback);
  // Stops the stream of `sensor_type`; its stored sample remains. Other
  // types do nothing.
  void stop(NSUInteger sensor_type);

  bool isAccelerometerAvailable() const;
  // Reports device-motion availability (not the raw gyroscope's).
  bool isGyroAvailable() const;
  bool isMagnetometerAvailable() const;

  // The latest stored sample of each stream; null before its first sample.
  std::shared_ptr<CMAccelerometerData> accelerometerData() const {
    return accelerometer_data_;
  }
  std::shared_ptr<CMDeviceMotion> gyroData() const { return gyro_data_; }
  std::shared_ptr<CMMagnetometerData> magnetometerData() const {
    return magnetometer_data_;
  }

 private:
  friend class SensorHelperTestPeer;

  // Stores `sample` in `stored` and calls `callback`, if not empty, iff their
  // timestamps differ (a missing sample counts as timestamp 0). Private queue
  // only.
  template <typename Sample>
  static void Record(std::shared_ptr<Sample>* stored,
                     const std::shared_ptr<Sample>& sample,
                     const std::function<void()>& callback);

  // Immutable after init.
  std::shared_ptr<CMMotionManager> motion_manager_;
  std::shared_ptr<NSOperationQueue> queue_;

  // Written on queue_ only.
  std::shared_ptr<CMAccelerometerData> accelerometer_data_;
  std::shared_ptr<CMDeviceMotion> gyro_data_;
  std::shared_ptr<CMMagnetometerData> magnetometer_data_;
};

#endif  // SENSORS_SENSOR_HELPER_H_
