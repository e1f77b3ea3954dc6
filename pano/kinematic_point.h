// KinematicPoint: a point mass moved by a sum of force functions in fixed
// time steps.
//
//   KinematicPoint<3, float> point(2.f, Point<3, float>(), 0.011f);
//   point.AddForce([](float, const Point<3, float>&, const Vector<3, float>&) {
//     return Vector<3, float>(4.f, 0.f, 0.f);
//   });
//   point.Update(t0_ns);                       // only sets the clock
//   point.Update(t0_ns + 100'000'000);         // 10 steps of 11 ms
//
// The point advances in whole steps until its clock has reached the given
// time; it then lies up to one step ahead, and the excess carries into the
// next call. A point at rest (no net force, no velocity) does not step: its
// clock jumps to the given time. Instances exist for N = 1, 2, 3 and T =
// float, double.
// Thread safety: a plain value; one object only under outside
// synchronisation.
#ifndef PANO_KINEMATIC_POINT_H_
#define PANO_KINEMATIC_POINT_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/nacre/math/vector.h"

namespace vr {

template <int N, typename T>
class KinematicPoint {
 public:
  using PointType = nacre::Point<N, T>;
  using VectorType = nacre::Vector<N, T>;
  // Returns the force on the point, given its mass, position and velocity.
  using ForceFunction = std::function<VectorType(
      T mass, const PointType& position, const VectorType& velocity)>;
  // Advances position and velocity in place by one step of `dt` seconds
  // under `force`.
  using IntegratorFunction =
      std::function<void(T dt, T mass, const VectorType& force,
                         PointType* position, VectorType* velocity)>;

  // Mass 1 at the origin, at rest, steps of 11 ms, semi-implicit Euler.
  KinematicPoint();
  // `mass` at `position`, at rest, steps of `step_seconds` (truncated to
  // whole nanoseconds), semi-implicit Euler. REQUIRES: `step_seconds` is
  // finite and >= 0.
  KinematicPoint(T mass, const PointType& position, T step_seconds);
  // The same with `integrator` in place of semi-implicit Euler.
  KinematicPoint(T mass, const PointType& position, T step_seconds,
                 IntegratorFunction integrator);

  // Appends `force`; forces are summed in the order added.
  void AddForce(ForceFunction force) { forces_.push_back(std::move(force)); }
  void ClearForces() { forces_.clear(); }

  // Advances the point up to `time_ns` and returns its position. The first
  // call only sets the clock. With a step of zero nanoseconds a moving point
  // takes one step of zero seconds per call and its clock jumps to
  // `time_ns`, so the call always ends.
  const PointType& Update(uint64_t time_ns);

  const PointType& GetPosition() const { return position_; }
  const VectorType& GetVelocity() const { return velocity_; }

  // The default integrator: velocity += dt * force / mass, then position +=
  // dt * velocity with the new velocity.
  static void PerformEulerIntegrationStep(T dt, T mass, const VectorType& force,
                                          PointType* position,
                                          VectorType* velocity);

 private:
  static constexpr uint64_t kNeverUpdated = ~uint64_t{0};

  T mass_;
  PointType position_;
  VectorType velocity_;
  std::vector<ForceFunction> forces_;
  IntegratorFunction integrator_;
  uint64_t step_ns_;
  uint64_t last_update_ns_ = kNeverUpdated;
};

}  // namespace vr

#endif  // PANO_KINEMATIC_POINT_H_
