#include "sensors/tilt_detector.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/nacre/base/logging.h"

namespace lumo {
namespace {

using device_orientation::DeviceOrientation;

constexpr int kRingSize = 2;

// The gesture, oldest run first, and how long each run must be held.
constexpr DeviceOrientation kTiltSequence[kRingSize] = {DeviceOrientation(2),
                                                        DeviceOrientation(1)};
constexpr int64_t kTiltSequenceDuration[kRingSize] = {100000000, 150000000};

constexpr int64_t kNanosecondsPerMillisecond = 1000000;

// Publishes one orientation event for every head pose of its pose producer.
// It subscribes to the poses at construction, unsubscribes when its last
// listener leaves and subscribes again for the next first one.
// Thread safety: as its base; poses arrive on the pose producer's publishing
// thread and orientation events are delivered there.
class PoseToOrientationConvertor
    : public SingleTypeEventProducer<OrientationEvent> {
 public:
  // A null `pose_producer` is logged; the converter then never publishes.
  explicit PoseToOrientationConvertor(
      std::shared_ptr<SingleTypeEventProducer<PoseState>> pose_producer)
      : SingleTypeEventProducer<OrientationEvent>(
            [this] { RegisterCallbacks(); }, [this] { UnregisterCallbacks(); }),
        pose_producer_(std::move(pose_producer)),
        pose_callback_([this](const PoseState& pose) { OnPose(pose); }) {
    RegisterCallbacks();
  }
  PoseToOrientationConvertor(const PoseToOrientationConvertor&) = delete;
  PoseToOrientationConvertor& operator=(const PoseToOrientationConvertor&) =
      delete;
  ~PoseToOrientationConvertor() { UnregisterCallbacks(); }

  void RegisterCallbacks() {
    if (pose_producer_ == nullptr) {
      LOG(ERROR) << "PoseToOrientationConvertor: Unable to register for pose "
                    "states";
      return;
    }
    pose_producer_->RegisterEventCallback(&pose_callback_);
  }

  void UnregisterCallbacks() {
    if (pose_producer_ != nullptr) {
      pose_producer_->UnregisterEventCallback(&pose_callback_);
    }
  }

  void OnPose(const PoseState& pose) {
    OrientationEvent event;
    event.orientation =
        device_orientation::RotationToDeviceOrientation(pose.rotation);
    event.timestamp = pose.timestamp;
    OnEvent(event);
  }

 private:
  const std::shared_ptr<SingleTypeEventProducer<PoseState>> pose_producer_;
  std::function<void(PoseState)> pose_callback_;
};

bool IsStateValid(DeviceOrientation orientation) {
  return orientation == kTiltSequence[0] || orientation == kTiltSequence[1];
}

void IncrementRingBufferIndex(int32_t* index) {
  *index = (*index + 1) % kRingSize;
}

void DecrementRingBufferIndex(int32_t* index) {
  // With two slots, one step back is one step forward.
  *index = (*index + 1) % kRingSize;
}

// Returns true iff `to` - `from` >= `min_elapsed`, for a non-negative
// `min_elapsed`, without overflowing for timestamps far apart.
bool ElapsedAtLeast(int64_t from, int64_t to, int64_t min_elapsed) {
  if (to < from) return false;
  return static_cast<uint64_t>(to) - static_cast<uint64_t>(from) >=
         static_cast<uint64_t>(min_elapsed);
}

// Converts the cooldown to nanoseconds, saturating where it does not fit.
int64_t CooldownNanoseconds(uint64_t cooldown_ms) {
  constexpr uint64_t kMaxMilliseconds =
      std::numeric_limits<int64_t>::max() / kNanosecondsPerMillisecond;
  if (cooldown_ms > kMaxMilliseconds) {
    return std::numeric_limits<int64_t>::max();
  }
  return static_cast<int64_t>(cooldown_ms) * kNanosecondsPerMillisecond;
}

}  // namespace

TiltDetector::TiltDetector(
    uint64_t tilt_cooldown_ms,
    std::shared_ptr<SingleTypeEventProducer<PoseState>> pose_producer)
    : TiltDetector(
          tilt_cooldown_ms,
          std::shared_ptr<SingleTypeEventProducer<OrientationEvent>>(
              new PoseToOrientationConvertor(std::move(pose_producer)))) {}

TiltDetector::TiltDetector(
    uint64_t tilt_cooldown_ms,
    std::shared_ptr<SingleTypeEventProducer<OrientationEvent>>
        orientation_producer)
    : SingleTypeEventProducer<TiltEvent>([this] { RegisterCallbacks(); },
                                         [this] { UnregisterCallbacks(); }),
      tilt_cooldown_(CooldownNanoseconds(tilt_cooldown_ms)),
      orientation_producer_(std::move(orientation_producer)) {
  ResetStates();
  orientation_callback_ = [this](const OrientationEvent& event) {
    OnOrientationEvent(event);
  };
}

TiltDetector::~TiltDetector() { UnregisterCallbacks(); }

void TiltDetector::RegisterCallbacks() {
  if (orientation_producer_ != nullptr) {
    orientation_producer_->RegisterEventCallback(&orientation_callback_);
  }
}

void TiltDetector::UnregisterCallbacks() {
  if (orientation_producer_ != nullptr) {
    orientation_producer_->UnregisterEventCallback(&orientation_callback_);
  }
}

void TiltDetector::OnOrientationEvent(const OrientationEvent& event) {
  if (tilt_detected_ &&
      !ElapsedAtLeast(last_tilt_time_, event.timestamp, tilt_cooldown_)) {
    return;
  }
  tilt_detected_ = false;

  if (states_[state_index_].orientation != event.orientation) {
    // A run of a value outside the gesture is overwritten in place.
    if (IsStateValid(states_[state_index_].orientation)) {
      IncrementRingBufferIndex(&state_index_);
    }
    states_[state_index_].orientation = event.orientation;
    states_[state_index_].start_time = event.timestamp;
  }
  states_[state_index_].end_time = event.timestamp;

  if (HasTiltEventOccurred()) {
    TiltEvent tilt;
    tilt.timestamp = event.timestamp;
    OnEvent(tilt);
    tilt_detected_ = true;
    last_tilt_time_ = event.timestamp;
    ResetStates();
  }
}

bool TiltDetector::HasTiltEventOccurred() const {
  int32_t index = state_index_;
  for (int step = kRingSize - 1; step >= 0; --step) {
    const TiltState& state = states_[index];
    if (state.orientation != kTiltSequence[step] ||
        !ElapsedAtLeast(state.start_time, state.end_time,
                        kTiltSequenceDuration[step])) {
      return false;
    }
    DecrementRingBufferIndex(&index);
  }
  return true;
}

void TiltDetector::ResetStates() {
  states_.assign(kRingSize, TiltState());
  state_index_ = 0;
}

}  // namespace lumo
