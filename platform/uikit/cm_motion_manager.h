// Motion sensing: the motion manager with its three streams (accelerometer,
// device motion with gravity, magnetometer) and the sample source that
// stands for the hardware. Tests and hosts feed samples to the source; it
// hands each one to every manager whose stream is active, by running the
// manager's handler on the queue given at start.
//
// Thread safety: a manager and the source may be used from any thread; the
// handlers run on their queues, never under a lock.
#ifndef PLATFORM_UIKIT_CM_MOTION_MANAGER_H_
#define PLATFORM_UIKIT_CM_MOTION_MANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/run_loop.h"

struct CMAcceleration {
  double x = 0, y = 0, z = 0;  // In g.
};
struct CMMagneticField {
  double x = 0, y = 0, z = 0;  // Microtesla.
};

// A sample with the time it was taken (seconds since the device started).
class CMLogItem : public NSObject {
 public:
  NSTimeInterval timestamp() const { return timestamp_; }
  void setTimestamp(NSTimeInterval timestamp) { timestamp_ = timestamp; }

 private:
  NSTimeInterval timestamp_ = 0;
};

class CMAccelerometerData : public CMLogItem {
 public:
  CMAcceleration acceleration() const { return acceleration_; }
  void setAcceleration(CMAcceleration a) { acceleration_ = a; }

 private:
  CMAcceleration acceleration_;
};

class CMDeviceMotion : public CMLogItem {
 public:
  CMAcceleration gravity() const { return gravity_; }
  void setGravity(CMAcceleration g) { gravity_ = g; }

 private:
  CMAcceleration gravity_;
};

class CMMagnetometerData : public CMLogItem {
 public:
  CMMagneticField magneticField() const { return field_; }
  void setMagneticField(CMMagneticField f) { field_ = f; }

 private:
  CMMagneticField field_;
};

class NSError : public NSObject {
 public:
  static std::shared_ptr<NSError> errorWithDomain(std::string domain,
                                                  NSInteger code);
  const std::string& domain() const { return domain_; }
  NSInteger code() const { return code_; }

 private:
  std::string domain_;
  NSInteger code_ = 0;
};

using CMAccelerometerHandler =
    std::function<void(const std::shared_ptr<CMAccelerometerData>&,
                       const std::shared_ptr<NSError>&)>;
using CMDeviceMotionHandler = std::function<void(
    const std::shared_ptr<CMDeviceMotion>&, const std::shared_ptr<NSError>&)>;
using CMMagnetometerHandler =
    std::function<void(const std::shared_ptr<CMMagnetometerData>&,
                       const std::shared_ptr<NSError>&)>;

class CMMotionManager : public NSObject {
 public:
  CMMotionManager() = default;
  ~CMMotionManager() override;  // Leaves the sample source.

  bool isAccelerometerAvailable() const;
  bool isDeviceMotionAvailable() const;
  bool isMagnetometerAvailable() const;

  bool isAccelerometerActive() const;
  bool isDeviceMotionActive() const;
  bool isMagnetometerActive() const;

  NSTimeInterval accelerometerUpdateInterval() const;
  void setAccelerometerUpdateInterval(NSTimeInterval interval);
  NSTimeInterval deviceMotionUpdateInterval() const;
  void setDeviceMotionUpdateInterval(NSTimeInterval interval);
  NSTimeInterval magnetometerUpdateInterval() const;
  void setMagnetometerUpdateInterval(NSTimeInterval interval);

  // Starts a stream (nothing when it is not available); each sample runs
  // `handler` on `queue`. Starting an active stream replaces its handler.
  void startAccelerometerUpdatesToQueue(
      const std::shared_ptr<NSOperationQueue>& queue,
      CMAccelerometerHandler handler);
  void startDeviceMotionUpdatesToQueue(
      const std::shared_ptr<NSOperationQueue>& queue,
      CMDeviceMotionHandler handler);
  void startMagnetometerUpdatesToQueue(
      const std::shared_ptr<NSOperationQueue>& queue,
      CMMagnetometerHandler handler);
  void stopAccelerometerUpdates();
  void stopDeviceMotionUpdates();
  void stopMagnetometerUpdates();

  // The latest sample of each stream, or null.
  std::shared_ptr<CMAccelerometerData> accelerometerData() const;
  std::shared_ptr<CMDeviceMotion> deviceMotion() const;
  std::shared_ptr<CMMagnetometerData> magnetometerData() const;

 private:
  friend class MotionSampleSource;
  friend struct MotionStreams;
  template <typename Handler>
  struct Stream {
    bool active = false;
    NSTimeInterval interval = 0.01;
    std::shared_ptr<NSOperationQueue> queue;
    Handler handler;
  };
  // Adds this manager to the sample source once.
  void Join() EXCLUDES(mu_);

  mutable nacre::Mutex mu_;
  Stream<CMAccelerometerHandler> accelerometer_ GUARDED_BY(mu_);
  Stream<CMDeviceMotionHandler> device_motion_ GUARDED_BY(mu_);
  Stream<CMMagnetometerHandler> magnetometer_ GUARDED_BY(mu_);
  std::shared_ptr<CMAccelerometerData> last_accelerometer_ GUARDED_BY(mu_);
  std::shared_ptr<CMDeviceMotion> last_device_motion_ GUARDED_BY(mu_);
  std::shared_ptr<CMMagnetometerData> last_magnetometer_ GUARDED_BY(mu_);
  bool joined_ GUARDED_BY(mu_) = false;
};

// Stands for the sensors: says which exist and delivers their samples.
// Thread safety: any thread.
class MotionSampleSource {
 public:
  static MotionSampleSource& Get();

  struct Availability {
    bool accelerometer = true;
    bool device_motion = true;
    bool magnetometer = true;
  };
  Availability availability() const;
  void set_availability(Availability availability);

  // Hands `sample` (null, with `error`, for a failed reading) to every
  // manager whose stream is active. Returns how many got it.
  size_t DeliverAccelerometer(
      const std::shared_ptr<CMAccelerometerData>& sample,
      const std::shared_ptr<NSError>& error = nullptr);
  size_t DeliverDeviceMotion(const std::shared_ptr<CMDeviceMotion>& sample,
                             const std::shared_ptr<NSError>& error = nullptr);
  size_t DeliverMagnetometer(const std::shared_ptr<CMMagnetometerData>& sample,
                             const std::shared_ptr<NSError>& error = nullptr);

  // Forgets every manager and restores full availability; for tests.
  void Reset();

 private:
  friend class CMMotionManager;
  MotionSampleSource() = default;
  void Add(const std::shared_ptr<CMMotionManager>& manager) EXCLUDES(mu_);
  void Remove(const CMMotionManager* manager) EXCLUDES(mu_);
  std::vector<std::shared_ptr<CMMotionManager>> Managers() EXCLUDES(mu_);

  mutable nacre::Mutex mu_;
  Availability availability_ GUARDED_BY(mu_);
  std::vector<std::weak_ptr<CMMotionManager>> managers_ GUARDED_BY(mu_);
};

#endif  // PLATFORM_UIKIT_CM_MOTION_MANAGER_H_
