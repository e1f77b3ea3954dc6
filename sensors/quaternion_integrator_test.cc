/*
 * Checks the integrator's steps against known results, for their use of the end rate, and for
 * writing in place. Tables of cases hold member pointers or lambdas, so one test body covers
 * several operations. Exact comparisons are used where both sides should agree bit for bit,
 * tolerances where rounding or the method's own error enters.
 */
#include "sensors/quaternion_integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "sensors/geometry_toolbox.h"

namespace {

using Quaternion = QuaternionIntegrator::Quaternion;
using Rates = QuaternionIntegrator::Rates;
using Vector3 = Eigen::Matrix<double, 3, 1>;

// The comma initialiser stacks the vectors, start in elements 0 to 2 and end in 3 to 5, which is
// how StateTimeDerivative splits them.
Rates MakeRates(const Vector3& start, const Vector3& end) {
  Rates rates;
  rates << start, end;
  return rates;
}

// Compares element by element, so a quaternion and its negation count as different although they
// describe the same rotation; the sign cases rely on that.
void ExpectNear(const Quaternion& actual, const Quaternion& want,
                double tolerance) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(actual[i], want[i], tolerance);
  }
}

TEST(QuaternionIntegrator, IntegratesNormalisesAndKeepsTheScalarPartPositive) {
  // The norm of (1, 2, 3, 4): 1 + 4 + 9 + 16 = 30. Negating elements does not change it.
  const double kNorm = std::sqrt(30.0);
  // From the identity, half of 1 rad/s times 0.01 s adds 0.005 to z and leaves the scalar part at
  // 1 until normalisation.
  const Quaternion kStepAboutZ = Quaternion(0, 0, 0.005, 1).normalized();
  struct Case {
    const char* name;
    Quaternion q;
    Rates rates;
    double dt;
    Quaternion want;
  };
  // The fourth case has an end rate unlike its start rate, which must leave no trace in the
  // result. The fifth steps to (0, 0, -0.005, -1) before the sign flip brings it to the same
  // quaternion.
  const Case kCases[] = {
      {"zero rates normalise", Quaternion(1, 2, 3, 4), Rates::Zero(), 0.01,
       Quaternion(1, 2, 3, 4) / kNorm},
      {"zero rates flip a negative scalar part", Quaternion(1, 2, 3, -4),
       Rates::Zero(), 0.01, Quaternion(-1, -2, -3, 4) / kNorm},
      {"a zero scalar part is kept", Quaternion(0, -2, 0, 0), Rates::Zero(),
       0.01, Quaternion(0, -1, 0, 0)},
      {"1 rad/s about z for 10 ms", Quaternion(0, 0, 0, 1),
       MakeRates(Vector3(0, 0, 1), Vector3(7, -3, 2)), 0.01, kStepAboutZ},
      {"the same step from the negated quaternion", Quaternion(0, 0, 0, -1),
       MakeRates(Vector3(0, 0, 1), Vector3(0, 0, 1)), 0.01, kStepAboutZ},
  };
  const QuaternionIntegrator integrator;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Quaternion out;
    integrator.Integrate(c.q, c.rates, c.dt, &out);
    ExpectNear(out, c.want, 1e-15);
  }
}

TEST(QuaternionIntegrator, OnlyRungeKuttaStepsUseTheEndRate) {
  const QuaternionIntegrator integrator;
  const Quaternion q = Quaternion(0.1, -0.2, 0.3, 0.9).normalized();
  const Rates rates = MakeRates(Vector3(0.4, -1, 2), Vector3(0.4, -1, 2));
  // Shares its start rate with `rates`, so a difference between the two results can come only from
  // the end rate.
  const Rates other_end = MakeRates(Vector3(0.4, -1, 2), Vector3(-3, 5, 1));
  using Step = void (QuaternionIntegrator::*)(const Quaternion&, const Rates&,
                                              double, Quaternion*) const;
  struct Case {
    const char* name;
    Step step;
    bool uses_end_rate;
  };
  const Case kCases[] = {
      {"Integrate", &QuaternionIntegrator::Integrate, false},
      {"Euler", &QuaternionIntegrator::EulerStateTransition, false},
      {"RK2", &QuaternionIntegrator::RungeKuttaSecondOrderStateTransition,
       true},
      {"RK4", &QuaternionIntegrator::RungeKuttaFourthOrderStateTransition,
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Quaternion a;
    Quaternion b;
    (integrator.*c.step)(q, rates, 0.01, &a);
    (integrator.*c.step)(q, other_end, 0.01, &b);
    // Exact on purpose: a step that ignores the end rate does the same arithmetic twice and gives
    // identical bits.
    EXPECT_EQ(a != b, c.uses_end_rate);
  }
}

TEST(QuaternionIntegrator, StateTimeDerivativeInterpolatesTheRate) {
  const QuaternionIntegrator integrator;
  const Quaternion q = Quaternion(0.1, -0.2, 0.3, 0.9).normalized();
  const double dt = 0.25;
  // Binary fractions, so the interpolation is exact.
  const Vector3 w0(0.5, -1, 2);
  // Halfway between w0 and w1 lies 0.5 + 1 / 2 = 1, -1 + 1.25 / 2 = -0.375 and 2 - 5 / 2 = -0.5,
  // the rate of the middle case.
  const Vector3 w1(1.5, 0.25, -3);
  struct Case {
    const char* name;
    double t;
    Vector3 rate;
  };
  const Case kCases[] = {
      {"start", 0, w0},
      {"middle", dt / 2, Vector3(1, -0.375, -0.5)},
      {"end", dt, w1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Quaternion interpolated;
    Quaternion constant;
    integrator.StateTimeDerivative(c.t, dt, q, MakeRates(w0, w1),
                                   &interpolated);
    // Equal start and end rates make the interpolation term vanish, leaving the derivative for the
    // expected rate itself.
    integrator.StateTimeDerivative(0, dt, q, MakeRates(c.rate, c.rate),
                                   &constant);
    EXPECT_EQ(interpolated, constant);
  }

  Quaternion about_z;
  integrator.StateTimeDerivative(0, 0.01, Quaternion(0, 0, 0, 1),
                                 MakeRates(Vector3(0, 0, 1), Vector3(0, 0, 1)),
                                 &about_z);
  // The identity picks the last column of Omega, here (0, 0, 1, 0), so only z receives 0.5 * 0.01.
  EXPECT_EQ(about_z, Quaternion(0, 0, 0.5 * 0.01, 0));
}

// Over a step, a rate that grows linearly about a fixed unit axis n turns by
// a * dt + b * dt^2 / 2, so the exact step is q(dt) = cos(angle / 2) q +
// sin(angle / 2) Omega(n) q. With the rate changing this fast, any step that
// ignores the end rate is off by about 4e-3.
TEST(QuaternionIntegrator, RungeKuttaStepsFollowARateThatChangesOverTheStep) {
  const QuaternionIntegrator integrator;
  const Vector3 n = Vector3(1, -2, 2) / 3;
  const double a = 2.0;    // rad/s
  const double b = 150.0;  // rad/s^2
  const double dt = 0.01;
  const Quaternion q = Quaternion(0.1, -0.2, 0.3, 0.9).normalized();
  const Rates rates = MakeRates(a * n, (a + b * dt) * n);
  // 0.02 + 0.0075 = 0.0275 rad. Euler turns by the first term only, and half of the missing 0.0075
  // is its error of about 4e-3.
  const double angle = a * dt + b * dt * dt / 2;
  const Quaternion exact = std::cos(angle / 2) * q +
                           std::sin(angle / 2) * geometry_toolbox::Omega(n) * q;

  Quaternion euler;
  Quaternion rk2;
  Quaternion rk4;
  integrator.EulerStateTransition(q, rates, dt, &euler);
  integrator.RungeKuttaSecondOrderStateTransition(q, rates, dt, &rk2);
  integrator.RungeKuttaFourthOrderStateTransition(q, rates, dt, &rk4);
  // The lower bound shows that these rates tell the methods apart; without it the bounds below
  // could pass for a step that ignores the end rate.
  EXPECT_GT((euler - exact).norm(), 1e-3);
  EXPECT_LT((rk2 - exact).norm(), 1e-4);  // 2e-5: third-order local error
  EXPECT_LT((rk4 - exact).norm(), 1e-9);  // 1e-10
}

TEST(QuaternionIntegrator, WritesInPlace) {
  const QuaternionIntegrator integrator;
  // The negative scalar part makes Integrate take its negating branch, so that is exercised in
  // place too.
  const Quaternion q = Quaternion(0.1, -0.2, 0.3, -0.9).normalized();
  const Rates rates = MakeRates(Vector3(0.4, -1, 2), Vector3(-3, 5, 1));
  const double dt = 0.02;
  using Operation = std::function<void(const Quaternion&, Quaternion*)>;
  struct Case {
    const char* name;
    Operation operation;
  };
  const Case kCases[] = {
      {"Integrate",
       [&](const Quaternion& in, Quaternion* out) {
         integrator.Integrate(in, rates, dt, out);
       }},
      {"Euler",
       [&](const Quaternion& in, Quaternion* out) {
         integrator.EulerStateTransition(in, rates, dt, out);
       }},
      {"RK2",
       [&](const Quaternion& in, Quaternion* out) {
         integrator.RungeKuttaSecondOrderStateTransition(in, rates, dt, out);
       }},
      {"RK4",
       [&](const Quaternion& in, Quaternion* out) {
         integrator.RungeKuttaFourthOrderStateTransition(in, rates, dt, out);
       }},
      {"StateTimeDerivative",
       [&](const Quaternion& in, Quaternion* out) {
         // A time strictly inside the step lets both the start and the end rate enter.
         integrator.StateTimeDerivative(dt / 3, dt, in, rates, out);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Quaternion separate;
    c.operation(q, &separate);
    Quaternion in_place = q;
    c.operation(in_place, &in_place);
    EXPECT_EQ(in_place, separate);
  }
}

}  // namespace
