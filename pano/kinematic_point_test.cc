/*
 * Runs each test for all six instances of the template, with invented times passed to Update, so
 * no real clock is involved. The first Update in a test only starts the clock; later ones cause
 * the steps. Steps are counted by a custom integrator or read off the velocity, which grows by
 * 0.011 per step under unit force and mass.
 */
#include "pano/kinematic_point.h"

#include <cstdint>

#include "gtest/gtest.h"

namespace vr {
namespace {

constexpr uint64_t kMs = 1000000;
// Far from zero on purpose of the check: a clock that began at zero would take 455 steps in the
// first Update.
constexpr uint64_t kStart = 5000 * kMs;

template <typename P>
class KinematicPointTest : public ::testing::Test {};

using Instances =
    ::testing::Types<KinematicPoint<1, float>, KinematicPoint<2, float>,
                     KinematicPoint<3, float>, KinematicPoint<1, double>,
                     KinematicPoint<2, double>, KinematicPoint<3, double>>;
TYPED_TEST_SUITE(KinematicPointTest, Instances);

// A force of `x` along the first axis.
template <typename P>
typename P::ForceFunction ConstantForce(double x) {
  // The `auto` parameter accepts the mass as float or double, so one lambda fits all instances.
  return
      [x](auto, const typename P::PointType&, const typename P::VectorType&) {
        typename P::VectorType force;
        force[0] = static_cast<typename P::VectorType::ValueType>(x);
        return force;
      };
}

TYPED_TEST(KinematicPointTest, OneEulerStepFromRest) {
  using T = typename TypeParam::VectorType::ValueType;
  TypeParam point(T(2), typename TypeParam::PointType(), T(0.011));
  point.AddForce(ConstantForce<TypeParam>(4.0));
  point.Update(kStart);
  EXPECT_EQ(point.GetPosition(), typename TypeParam::PointType());
  point.Update(kStart + 1);  // One step covers the nanosecond.
  // Velocity is 4 / 2 * 0.011 = 0.022, and position 0.022 * 0.011 = 0.000242. Using the old
  // velocity for the position would leave it at zero.
  EXPECT_NEAR(point.GetVelocity()[0], 0.022, 1e-7);
  EXPECT_NEAR(point.GetPosition()[0], 0.000242, 1e-9);
  for (int axis = 1; axis < TypeParam::PointType::kDimension; ++axis)
    EXPECT_EQ(point.GetPosition()[axis], T(0));
}

TYPED_TEST(KinematicPointTest, StepsInWholeStepsAndCarriesTheExcess) {
  using T = typename TypeParam::VectorType::ValueType;
  int steps = 0;
  TypeParam point(
      T(1), typename TypeParam::PointType(), T(0.011),
      [&steps](T dt, T mass, const typename TypeParam::VectorType& f,
               typename TypeParam::PointType* p,
               typename TypeParam::VectorType* v) {
        // Counts, then delegates to the default integrator so that the point really moves.
        ++steps;
        TypeParam::PerformEulerIntegrationStep(dt, mass, f, p, v);
      });
  point.AddForce(ConstantForce<TypeParam>(1.0));
  struct Step {
    uint64_t time_ns;
    int want_total_steps;
  };
  const Step kSteps[] = {
      {kStart, 0},               // Only sets the clock.
      {kStart + 100 * kMs, 10},  // Ten steps reach 110 ms.
      {kStart + 110 * kMs, 10},  // Already there.
      {kStart + 109 * kMs, 10},  // The past changes nothing.
      {kStart + 111 * kMs, 11},
  };
  // One point goes through all rows, so the totals accumulate and the order matters. The 100 ms
  // row leaves the clock at 110 ms, which is why only 111 ms triggers another step.
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.time_ns - kStart);
    point.Update(s.time_ns);
    EXPECT_EQ(steps, s.want_total_steps);
  }
}

TYPED_TEST(KinematicPointTest, RestsWithoutNetForceAndKeepsVelocityWithout) {
  using T = typename TypeParam::VectorType::ValueType;
  TypeParam point(T(1), typename TypeParam::PointType(), T(0.011));
  // Two forces that cancel: at rest, the clock jumps.
  point.AddForce(ConstantForce<TypeParam>(3.0));
  point.AddForce(ConstantForce<TypeParam>(-3.0));
  point.Update(kStart);
  point.Update(kStart + 1000 * kMs);
  EXPECT_EQ(point.GetPosition(), typename TypeParam::PointType());

  // A force added now acts from now on: one step, not 91.
  point.ClearForces();
  point.AddForce(ConstantForce<TypeParam>(1.0));
  point.Update(kStart + 1000 * kMs + 1);
  const T v = point.GetVelocity()[0];
  EXPECT_NEAR(v, 0.011, 1e-7);

  // Without forces a moving point keeps its velocity: dt * v per step.
  point.ClearForces();
  const T x = point.GetPosition()[0];
  // The clock stands at 1011 ms after the start. Steps to 1022 and 1033 ms still fall short of
  // 1033 ms plus one nanosecond, so a third step follows.
  point.Update(kStart + 1000 * kMs + 1 + 3 * 11 * kMs);
  EXPECT_EQ(point.GetVelocity()[0], v);
  EXPECT_NEAR(point.GetPosition()[0], x + 3 * T(0.011) * v, 1e-9);
}

TYPED_TEST(KinematicPointTest, DefaultsToUnitMassAndElevenMillisecondSteps) {
  TypeParam point;
  point.AddForce(ConstantForce<TypeParam>(1.0));
  point.Update(kStart);
  // Exactly one step must cover 11 ms, and one nanosecond more must cost a second.
  point.Update(kStart + 11 * kMs);
  EXPECT_NEAR(point.GetVelocity()[0], 0.011, 1e-7);
  point.Update(kStart + 11 * kMs + 1);
  EXPECT_NEAR(point.GetVelocity()[0], 0.022, 1e-7);
}

TYPED_TEST(KinematicPointTest, ZeroStepEndsEveryUpdate) {
  using T = typename TypeParam::VectorType::ValueType;
  // 1e-10 seconds is 0.1 ns, which truncates to a zero step just like 0. The integrator leaves the
  // velocity at zero, so it is the constant force that keeps the point from counting as at rest.
  for (T step_seconds : {T(0), T(1e-10)}) {
    SCOPED_TRACE(step_seconds);
    int steps = 0;
    TypeParam point(T(1), typename TypeParam::PointType(), step_seconds,
                    [&steps](T, T, const typename TypeParam::VectorType&,
                             typename TypeParam::PointType*,
                             typename TypeParam::VectorType*) { ++steps; });
    point.AddForce(ConstantForce<TypeParam>(1.0));
    point.Update(kStart);
    point.Update(kStart + 1000 * kMs);
    point.Update(kStart + 2000 * kMs);
    EXPECT_EQ(steps, 2);
  }
}

}  // namespace
}  // namespace vr
