/*
 * Hands motion samples from one process-wide source to the handlers registered on managers.
 * Starting a stream stores its queue and handler under the manager's lock and, the first time,
 * enters the manager in the source's list of weak pointers. A delivery takes strong references to
 * the live managers, copies queue and handler out of each active stream and posts a block on that
 * queue. Stopping a stream clears its handler but leaves the manager listed. Manager and source
 * each guard their own state with their own mutex.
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

// A manager that never started a stream has no entry; the call then just sweeps out expired ones.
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
  std::lock_guard<std::mutex> lock(mu_);
  return accelerometer_.active;
}
bool CMMotionManager::isDeviceMotionActive() const {
  std::lock_guard<std::mutex> lock(mu_);
  return device_motion_.active;
}
bool CMMotionManager::isMagnetometerActive() const {
  std::lock_guard<std::mutex> lock(mu_);
  return magnetometer_.active;
}

NSTimeInterval CMMotionManager::accelerometerUpdateInterval() const {
  std::lock_guard<std::mutex> lock(mu_);
  return accelerometer_.interval;
}
// Start and stop leave the interval alone, so it can be set before or after either.
void CMMotionManager::setAccelerometerUpdateInterval(NSTimeInterval interval) {
  std::lock_guard<std::mutex> lock(mu_);
  accelerometer_.interval = interval;
}
NSTimeInterval CMMotionManager::deviceMotionUpdateInterval() const {
  std::lock_guard<std::mutex> lock(mu_);
  return device_motion_.interval;
}
void CMMotionManager::setDeviceMotionUpdateInterval(NSTimeInterval interval) {
  std::lock_guard<std::mutex> lock(mu_);
  device_motion_.interval = interval;
}
NSTimeInterval CMMotionManager::magnetometerUpdateInterval() const {
  std::lock_guard<std::mutex> lock(mu_);
  return magnetometer_.interval;
}
void CMMotionManager::setMagnetometerUpdateInterval(NSTimeInterval interval) {
  std::lock_guard<std::mutex> lock(mu_);
  magnetometer_.interval = interval;
}

void CMMotionManager::Join() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Every start comes through here, but a second entry in the list would deliver each sample
    // twice. Testing and setting the flag under one lock keeps two concurrent starts from both
    // adding the manager.
    if (joined_) return;
    joined_ = true;
  }
  // Runs with mu_ released, since Add takes the source's lock.
  MotionSampleSource::Get().Add(shared_as<CMMotionManager>());
}

void CMMotionManager::startAccelerometerUpdatesToQueue(
    const std::shared_ptr<NSOperationQueue>& queue,
    CMAccelerometerHandler handler) {
  // A rejected start leaves a running stream as it was. Past this line queue and handler are
  // non-null, and Deliver relies on that when it uses them unchecked.
  if (!isAccelerometerAvailable() || !queue || !handler) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    accelerometer_.active = true;
    accelerometer_.queue = queue;
    accelerometer_.handler = std::move(handler);
  }
  // Comes last, so that a delivery which finds the new entry also finds the stream ready.
  Join();
}

void CMMotionManager::startDeviceMotionUpdatesToQueue(
    const std::shared_ptr<NSOperationQueue>& queue,
    CMDeviceMotionHandler handler) {
  if (!isDeviceMotionAvailable() || !queue || !handler) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    device_motion_.active = true;
    device_motion_.queue = queue;
    device_motion_.handler = std::move(handler);
  }
  // One list entry serves all three streams, so this does nothing if another stream has already
  // enrolled the manager.
  Join();
}

void CMMotionManager::startMagnetometerUpdatesToQueue(
    const std::shared_ptr<NSOperationQueue>& queue,
    CMMagnetometerHandler handler) {
  if (!isMagnetometerAvailable() || !queue || !handler) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    magnetometer_.active = true;
    magnetometer_.queue = queue;
    magnetometer_.handler = std::move(handler);
  }
  Join();
}

namespace {
template <typename Stream>
void Stop(std::mutex& mu, Stream& stream) {
  Stream stopped;  // Released outside the lock: the handler may own objects.
  // Locked after `stopped` is declared: locals are destroyed in reverse order, so the mutex is
  // freed before the old handler is.
  std::lock_guard<std::mutex> lock(mu);
  stopped.queue = std::move(stream.queue);
  stopped.handler = std::move(stream.handler);
  stream.active = false;
  stream.queue = nullptr;
  // A moved-from std::function holds an unspecified value, so it is emptied explicitly.
  stream.handler = nullptr;
}
}  // namespace

// Blocks already queued carry their own copy of the handler and can still run after a stop.
void CMMotionManager::stopAccelerometerUpdates() { Stop(mu_, accelerometer_); }
void CMMotionManager::stopDeviceMotionUpdates() { Stop(mu_, device_motion_); }
void CMMotionManager::stopMagnetometerUpdates() { Stop(mu_, magnetometer_); }

// Returns the same object the handlers receive, not a copy. It stays readable after the stream
// stops.
std::shared_ptr<CMAccelerometerData> CMMotionManager::accelerometerData()
    const {
  std::lock_guard<std::mutex> lock(mu_);
  return last_accelerometer_;
}
std::shared_ptr<CMDeviceMotion> CMMotionManager::deviceMotion() const {
  std::lock_guard<std::mutex> lock(mu_);
  return last_device_motion_;
}
std::shared_ptr<CMMagnetometerData> CMMotionManager::magnetometerData() const {
  std::lock_guard<std::mutex> lock(mu_);
  return last_magnetometer_;
}

MotionSampleSource& MotionSampleSource::Get() {
  // Allocated once and never freed, so a manager destroyed during program exit still finds a
  // source to leave.
  static MotionSampleSource* const source = new MotionSampleSource();
  return *source;
}

MotionSampleSource::Availability MotionSampleSource::availability() const {
  std::lock_guard<std::mutex> lock(mu_);
  return availability_;
}

// Matters to later starts only: delivery checks a stream's active flag, so streams already running
// keep getting samples.
void MotionSampleSource::set_availability(Availability availability) {
  std::lock_guard<std::mutex> lock(mu_);
  availability_ = availability;
}

void MotionSampleSource::Add(const std::shared_ptr<CMMotionManager>& manager) {
  std::lock_guard<std::mutex> lock(mu_);
  managers_.push_back(manager);
}

void MotionSampleSource::Remove(const CMMotionManager* manager) {
  std::lock_guard<std::mutex> lock(mu_);
  managers_.erase(std::remove_if(managers_.begin(), managers_.end(),
                                 [manager](const auto& weak) {
                                   // When a manager's destructor calls Remove, its strong count is
                                   // already zero, so lock() gives null and the entry goes as
                                   // expired, not by the pointer match.
                                   auto live = weak.lock();
                                   return !live || live.get() == manager;
                                 }),
                  managers_.end());
}

std::vector<std::shared_ptr<CMMotionManager>> MotionSampleSource::Managers() {
  std::vector<std::shared_ptr<CMMotionManager>> live;
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& weak : managers_) {
    // The strong references keep these managers alive for the whole delivery, after the source's
    // lock is released.
    if (auto manager = weak.lock()) live.push_back(manager);
  }
  return live;
}

namespace {

// Delivers one sample to each manager with `stream` active.
template <typename Sample, typename StreamOf, typename LastOf>
size_t Deliver(const std::vector<std::shared_ptr<CMMotionManager>>& managers,
               const std::shared_ptr<Sample>& sample,
               const std::shared_ptr<NSError>& error, StreamOf stream_of,
               LastOf last_of, std::mutex& (*mutex_of)(CMMotionManager&)) {
  size_t delivered = 0;
  for (const auto& manager : managers) {
    std::shared_ptr<NSOperationQueue> queue;
    // decltype of the member gives its own type, not a reference, so this is a copy that a
    // concurrent stop cannot clear.
    decltype(stream_of(*manager).handler) handler;
    {
      std::lock_guard<std::mutex> lock(mutex_of(*manager));
      auto& stream = stream_of(*manager);
      if (!stream.active) continue;
      queue = stream.queue;
      handler = stream.handler;
      // A failed reading has a null sample: the handler still gets the error, but the last good
      // sample is kept.
      if (sample) last_of(*manager) = sample;
    }
    // Posted with the manager's lock released, so a handler can call back into the manager.
    queue->addOperationWithBlock(
        [handler, sample, error] { handler(sample, error); });
    // Counts blocks queued, not handlers finished: three managers with two active streams give 2.
    ++delivered;
  }
  return delivered;
}

}  // namespace

// Reaches the private streams and last samples of CMMotionManager for the delivery code. It stays
// out of the unnamed namespace because the friend declaration in CMMotionManager names a global
// type. Functions returning auto& must be defined before use, so it precedes the Deliver methods.
struct MotionStreams {
  static std::mutex& Mutex(CMMotionManager& m) { return m.mu_; }
  static auto& Accelerometer(CMMotionManager& m) { return m.accelerometer_; }
  static auto& DeviceMotion(CMMotionManager& m) { return m.device_motion_; }
  static auto& Magnetometer(CMMotionManager& m) { return m.magnetometer_; }
  static auto& LastAccelerometer(CMMotionManager& m) {
    return m.last_accelerometer_;
  }
  static auto& LastDeviceMotion(CMMotionManager& m) {
    return m.last_device_motion_;
  }
  static auto& LastMagnetometer(CMMotionManager& m) {
    return m.last_magnetometer_;
  }
};

size_t MotionSampleSource::DeliverAccelerometer(
    const std::shared_ptr<CMAccelerometerData>& sample,
    const std::shared_ptr<NSError>& error) {
  // The two lambdas must pick the same sensor's stream and last-sample slot; a mixed pair does not
  // compile, since the sample types differ.
  return Deliver(
      Managers(), sample, error, [](CMMotionManager & m) -> auto& {
        return MotionStreams::Accelerometer(m);
      },
      [](CMMotionManager & m) -> auto& {
        return MotionStreams::LastAccelerometer(m);
      },
      &MotionStreams::Mutex);
}

size_t MotionSampleSource::DeliverDeviceMotion(
    const std::shared_ptr<CMDeviceMotion>& sample,
    const std::shared_ptr<NSError>& error) {
  return Deliver(
      Managers(), sample, error, [](CMMotionManager & m) -> auto& {
        return MotionStreams::DeviceMotion(m);
      },
      [](CMMotionManager & m) -> auto& {
        return MotionStreams::LastDeviceMotion(m);
      },
      &MotionStreams::Mutex);
}

size_t MotionSampleSource::DeliverMagnetometer(
    const std::shared_ptr<CMMagnetometerData>& sample,
    const std::shared_ptr<NSError>& error) {
  return Deliver(
      Managers(), sample, error, [](CMMotionManager & m) -> auto& {
        return MotionStreams::Magnetometer(m);
      },
      [](CMMotionManager & m) -> auto& {
        return MotionStreams::LastMagnetometer(m);
      },
      &MotionStreams::Mutex);
}

void MotionSampleSource::Reset() {
  // Declared before the lock, so the old list is released after the mutex is freed.
  std::vector<std::weak_ptr<CMMotionManager>> dropped;
  std::lock_guard<std::mutex> lock(mu_);
  dropped.swap(managers_);
  availability_ = Availability();
}
