/*
 * Moves a point by integrating the sum of its forces in fixed steps on an integer nanosecond
 * clock. For each step Update evaluates the forces at the current state and hands the total to the
 * integrator, which changes position and velocity in place. The template bodies live here and not
 * in the header, so other files can link only against the instances listed at the end.
 */
#include "pano/kinematic_point.h"

#include <utility>

namespace vr {
namespace {

template <typename T>
constexpr T GetNanosecondsPerSecond() {
  return static_cast<T>(1e9);
}

constexpr uint64_t kDefaultStepNs = 11000000;

}  // namespace

template <int N, typename T>
KinematicPoint<N, T>::KinematicPoint()
    : mass_(T(1)),
      integrator_(&KinematicPoint::PerformEulerIntegrationStep),
      step_ns_(kDefaultStepNs) {}

template <int N, typename T>
KinematicPoint<N, T>::KinematicPoint(T mass, const PointType& position,
                                     T step_seconds)
    : KinematicPoint(mass, position, step_seconds,
                     &KinematicPoint::PerformEulerIntegrationStep) {}

template <int N, typename T>
KinematicPoint<N, T>::KinematicPoint(T mass, const PointType& position,
                                     T step_seconds,
                                     IntegratorFunction integrator)
    : mass_(mass),
      position_(position),
      integrator_(std::move(integrator)),
      step_ns_(
          static_cast<uint64_t>(step_seconds * GetNanosecondsPerSecond<T>())) {}

template <int N, typename T>
const typename KinematicPoint<N, T>::PointType& KinematicPoint<N, T>::Update(
    uint64_t time_ns) {
  if (last_update_ns_ == kNeverUpdated) last_update_ns_ = time_ns;
  const T dt = static_cast<T>(step_ns_) / GetNanosecondsPerSecond<T>();
  while (last_update_ns_ < time_ns) {
    // Summed afresh in each step, because a force may depend on the position and velocity the
    // previous step left behind.
    VectorType force = VectorType::Zero();
    for (const ForceFunction& f : forces_)
      force += f(mass_, position_, velocity_);
    // Both must be zero: a moving point without net force still has to coast. Jumping the clock
    // discards the idle time, so a force added later does not act on it retroactively.
    if (force == VectorType::Zero() && velocity_ == VectorType::Zero()) {
      last_update_ns_ = time_ns;
      break;
    }
    integrator_(dt, mass_, force, &position_, &velocity_);
    // A zero step would never reach `time_ns`.
    last_update_ns_ = step_ns_ == 0 ? time_ns : last_update_ns_ + step_ns_;
  }
  return position_;
}

template <int N, typename T>
void KinematicPoint<N, T>::PerformEulerIntegrationStep(T dt, T mass,
                                                       const VectorType& force,
                                                       PointType* position,
                                                       VectorType* velocity) {
  *velocity += (dt * force) / mass;
  *position += dt * *velocity;
}

template class KinematicPoint<1, float>;
template class KinematicPoint<2, float>;
template class KinematicPoint<3, float>;
template class KinematicPoint<1, double>;
template class KinematicPoint<2, double>;
template class KinematicPoint<3, double>;

}  // namespace vr
