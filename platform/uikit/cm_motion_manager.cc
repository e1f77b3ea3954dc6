/*
 * Hands motion samples from one process-wide source to the managers that have started a stream.
 * Starting a stream stores its queue and handler under the manager's lock and then registers the
 * manager with the source, which refers to it weakly. Each delivery takes a snapshot of the live
 * managers, copies queue and handler out of each active stream and posts the handler to that
 * queue. The source and each manager have a lock of their own, and the code here avoids holding
 * both on these paths.
 */
#include "platform/uikit/cm_motion_manager.h"

#include <algorithm>
#include <utility>

std::shared_ptr<NSError> NSError::errorWithDomain(std::string domain,
                                                  NSInteger code) {
  auto error = std::make_shared<NSError>();
  error->domain_ = std::move(domain);
  error->code_ = code;
  return error;
}

// With no strong reference left, the source's weak entry can no longer be locked, so Remove drops
// it as expired. A manager that never started a stream has no entry to drop.
CMMotionManager::~CMMotionManager() { MotionSampleSource::Get().Remove(this); }

bool CMMotionManager::isAccelerometerAvailable() const {
  return MotionSampleSource::Get().availability().accelerometer;
}
bool CMMotionManager::isDeviceMotionAvailable() const {
  return MotionSampleSource::Get().availability().device_motion;
}
bool CMMotionManager::isMagnetometerAvailable() const {
  return MotionSampleSource::Get().availability().magnetometer;
}

bool CMMotionManager::isAccelerometerActive() const {
  nacre::MutexLock lock(&mu_);
  return accelerometer_.active;
}
bool CMMotionManager::isDeviceMotionActive() const {
  nacre::MutexLock lock(&mu_);
  return device_motion_.active;
}
bool CMMotionManager::isMagnetometerActive() const {
  nacre::MutexLock lock(&mu_);
  return magnetometer_.active;
}

NSTimeInterval CMMotionManager::accelerometerUpdateInterval() const {
  nacre::MutexLock lock(&mu_);
  return accelerometer_.interval;
}
void CMMotionManager::setAccelerometerUpdateInterval(NSTimeInterval interval) {
  nacre::MutexLock lock(&mu_);
  accelerometer_.interval = interval;
}
NSTimeInterval CMMotionManager::deviceMotionUpdateInterval() const {
  nacre::MutexLock lock(&mu_);
  return device_motion_.interval;
}
void CMMotionManager::setDeviceMotionUpdateInterval(NSTimeInterval interval) {
  nacre::MutexLock lock(&mu_);
  device_motion_.interval = interval;
}
NSTimeInterval CMMotionManager::magnetometerUpdateInterval() const {
  nacre::MutexLock lock(&mu_);
  return magnetometer_.interval;
}
void CMMotionManager::setMagnetometerUpdateInterval(NSTimeInterval interval) {
  nacre::MutexLock lock(&mu_);
  magnetometer_.interval = interval;
}

// Registers the manager once, however many streams it starts. A second entry would bring it each
// sample twice.
void CMMotionManager::Join() {
  {
    nacre::MutexLock lock(&mu_);
    if (joined_) return;
    // Set in the same locked section as the test, so of two threads starting streams at once only
    // one goes on to Add. Stopping a stream leaves it set.
    joined_ = true;
  }
  // Called after the manager's lock is released, so that lock is not held while the source takes
  // its own. The manager must be owned by a shared_ptr here, since the source keeps a weak
  // reference to it.
  MotionSampleSource::Get().Add(shared_as<CMMotionManager>());
}

void CMMotionManager::startAccelerometerUpdatesToQueue(
    const std::shared_ptr<NSOperationQueue>& queue,
    CMAccelerometerHandler handler) {
  // An unavailable sensor, a null queue or an empty handler makes the call return without a
  // change, so a stream that is already running goes on with its old handler. The two other start
  // methods follow the same rule.
  if (!isAccelerometerAvailable() || !queue || !handler) return;
  {
    nacre::MutexLock lock(&mu_);
    accelerometer_.active = true;
    accelerometer_.queue = queue;
    accelerometer_.handler = std::move(handler);
  }
  // Joining comes after the stream is filled in, so the first sample that reaches the manager
  // finds queue and handler in place.
  Join();
}

void CMMotionManager::startDeviceMotionUpdatesToQueue(
    const std::shared_ptr<NSOperationQueue>& queue,
    CMDeviceMotionHandler handler) {
  if (!isDeviceMotionAvailable() || !queue || !handler) return;
  {
    nacre::MutexLock lock(&mu_);
    // Starting an active stream again replaces its queue and handler; the update interval is left
    // alone.
    device_motion_.active = true;
    device_motion_.queue = queue;
    device_motion_.handler = std::move(handler);
  }
  Join();
}

void CMMotionManager::startMagnetometerUpdatesToQueue(
    const std::shared_ptr<NSOperationQueue>& queue,
    CMMagnetometerHandler handler) {
  if (!isMagnetometerAvailable() || !queue || !handler) return;
  {
    nacre::MutexLock lock(&mu_);
    magnetometer_.active = true;
    magnetometer_.queue = queue;
    magnetometer_.handler = std::move(handler);
  }
  Join();
}

namespace {
// Ends `stream`, a field that `mu` guards.
template <typename Stream>
void Stop(nacre::Mutex* mu, Stream* stream) EXCLUDES(mu) {
  // Locals are destroyed in reverse order, so the lock declared below is released before the old
  // queue and handler are. A destructor that calls back into the manager can then take the lock.
  Stream stopped;  // Released outside the lock: the handler may own objects.
  nacre::MutexLock lock(mu);
  stopped.queue = std::move(stream->queue);
  stopped.handler = std::move(stream->handler);
  stream->active = false;
  stream->queue = nullptr;
  // Cleared explicitly because a moved-from handler is not guaranteed to be empty. The interval is
  // kept for the next start, and stopping an idle stream does no harm.
  stream->handler = nullptr;
}
}  // namespace

void CMMotionManager::stopAccelerometerUpdates() {
  Stop(&mu_, &accelerometer_);
}
void CMMotionManager::stopDeviceMotionUpdates() { Stop(&mu_, &device_motion_); }
void CMMotionManager::stopMagnetometerUpdates() { Stop(&mu_, &magnetometer_); }

std::shared_ptr<CMAccelerometerData> CMMotionManager::accelerometerData()
    const {
  // Returns the newest sample delivered while the stream was active, or null before the first one.
  // Stopping does not clear it.
  nacre::MutexLock lock(&mu_);
  return last_accelerometer_;
}
std::shared_ptr<CMDeviceMotion> CMMotionManager::deviceMotion() const {
  nacre::MutexLock lock(&mu_);
  return last_device_motion_;
}
std::shared_ptr<CMMagnetometerData> CMMotionManager::magnetometerData() const {
  nacre::MutexLock lock(&mu_);
  return last_magnetometer_;
}

MotionSampleSource& MotionSampleSource::Get() {
  // Allocated once and never destroyed, so a manager destroyed during process exit can still call
  // Remove.
  static MotionSampleSource* const source = new MotionSampleSource();
  return *source;
}

MotionSampleSource::Availability MotionSampleSource::availability() const {
  nacre::MutexLock lock(&mu_);
  return availability_;
}

void MotionSampleSource::set_availability(Availability availability) {
  nacre::MutexLock lock(&mu_);
  availability_ = availability;
}

void MotionSampleSource::Add(const std::shared_ptr<CMMotionManager>& manager) {
  nacre::MutexLock lock(&mu_);
  managers_.push_back(manager);
}

void MotionSampleSource::Remove(const CMMotionManager* manager) {
  nacre::MutexLock lock(&mu_);
  managers_.erase(std::remove_if(managers_.begin(), managers_.end(),
                                 [manager](const auto& weak) {
                                   auto live = weak.lock();
                                   // Clears out expired entries along with the requested one, so
                                   // dead managers do not pile up in the list.
                                   return !live || live.get() == manager;
                                 }),
                  managers_.end());
}

// The strong references returned keep each manager alive for the whole delivery, and let the
// caller work on them without the source's lock.
std::vector<std::shared_ptr<CMMotionManager>> MotionSampleSource::Managers() {
  std::vector<std::shared_ptr<CMMotionManager>> live;
  nacre::MutexLock lock(&mu_);
  for (const auto& weak : managers_) {
    if (auto manager = weak.lock()) live.push_back(manager);
  }
  return live;
}

struct MotionStreams {
  // Delivers one sample to each manager with its `stream` active, and keeps
  // it in the manager's `last`.
  template <typename Sample, typename Handler>
  static size_t Deliver(
      const std::vector<std::shared_ptr<CMMotionManager>>& managers,
      const std::shared_ptr<Sample>& sample,
      const std::shared_ptr<NSError>& error,
      CMMotionManager::Stream<Handler> CMMotionManager::*stream_of,
      std::shared_ptr<Sample> CMMotionManager::*last_of) {
    size_t delivered = 0;
    for (const auto& manager : managers) {
      std::shared_ptr<NSOperationQueue> queue;
      Handler handler;
      {
        nacre::MutexLock lock(&manager->mu_);
        auto& stream = (*manager).*stream_of;
        // Leaving the block through continue releases the lock as well. An inactive manager gets
        // neither the handler call nor the new last sample.
        if (!stream.active) continue;
        queue = stream.queue;
        handler = stream.handler;
        // A delivery that carries only an error keeps the previous sample readable.
        if (sample) (*manager).*last_of = sample;
      }
      // Posted without the lock, so a handler is free to call stop or read the data. It works on
      // copies: a stop that comes after they were made does not cancel this block.
      queue->addOperationWithBlock(
          [handler, sample, error] { handler(sample, error); });
      ++delivered;
    }
    // Counts blocks handed to queues, not handlers that have finished: with three managers and two
    // active streams the result is 2.
    return delivered;
  }
};

size_t MotionSampleSource::DeliverAccelerometer(
    const std::shared_ptr<CMAccelerometerData>& sample,
    const std::shared_ptr<NSError>& error) {
  return MotionStreams::Deliver(Managers(), sample, error,
                                &CMMotionManager::accelerometer_,
                                &CMMotionManager::last_accelerometer_);
}

size_t MotionSampleSource::DeliverDeviceMotion(
    const std::shared_ptr<CMDeviceMotion>& sample,
    const std::shared_ptr<NSError>& error) {
  return MotionStreams::Deliver(Managers(), sample, error,
                                &CMMotionManager::device_motion_,
                                &CMMotionManager::last_device_motion_);
}

size_t MotionSampleSource::DeliverMagnetometer(
    const std::shared_ptr<CMMagnetometerData>& sample,
    const std::shared_ptr<NSError>& error) {
  return MotionStreams::Deliver(Managers(), sample, error,
                                &CMMotionManager::magnetometer_,
                                &CMMotionManager::last_magnetometer_);
}

void MotionSampleSource::Reset() {
  std::vector<std::weak_ptr<CMMotionManager>> dropped;
  nacre::MutexLock lock(&mu_);
  // The old list is moved into a local declared before the lock, so its entries are freed after
  // the lock is released.
  dropped.swap(managers_);
  availability_ = Availability();
}
