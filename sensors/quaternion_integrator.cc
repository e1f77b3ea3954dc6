/*
 * Advances a quaternion over one step by adding weighted increments, all of which come from
 * StateTimeDerivative. The increments already contain the factor dt, so the steppers never scale
 * by time again. Integrate builds on the Euler step and alone normalises and fixes the sign.
 */
#include "sensors/quaternion_integrator.h"

#include "sensors/geometry_toolbox.h"

// Each step computes its derivatives into locals before it writes `*out`, and
// the final sums read q element by element, so `out` may alias q.

void QuaternionIntegrator::Integrate(const Quaternion& q, const Rates& rates,
                                     double dt, Quaternion* out) const {
  EulerStateTransition(q, rates, dt, out);
  *out /= out->norm();
  // A scalar part of exactly 0 passes unchanged, so (0, -1, 0, 0) keeps its sign.
  if ((*out)[3] < 0) *out = -*out;
}

void QuaternionIntegrator::EulerStateTransition(const Quaternion& q,
                                                const Rates& rates, double dt,
                                                Quaternion* out) const {
  Quaternion k1;
  StateTimeDerivative(0, dt, q, rates, &k1);
  *out = q + k1;
}

void QuaternionIntegrator::RungeKuttaSecondOrderStateTransition(
    const Quaternion& q, const Rates& rates, double dt, Quaternion* out) const {
  // Weights 1/4 and 3/4 with the second stage at 2/3 satisfy the second-order condition: 3/4 * 2/3
  // = 1/2.
  constexpr double kTwoThirds = 0.6666666666666666;
  Quaternion k1;
  Quaternion k2;
  StateTimeDerivative(0, dt, q, rates, &k1);
  StateTimeDerivative(kTwoThirds * dt, dt, q + kTwoThirds * k1, rates, &k2);
  *out = q + (k1 + 3 * k2) / 4;
}

void QuaternionIntegrator::RungeKuttaFourthOrderStateTransition(
    const Quaternion& q, const Rates& rates, double dt, Quaternion* out) const {
  Quaternion k1;
  Quaternion k2;
  Quaternion k3;
  Quaternion k4;
  // Each stage starts again from q, not from the previous stage's state.
  StateTimeDerivative(0, dt, q, rates, &k1);
  StateTimeDerivative(0.5 * dt, dt, q + 0.5 * k1, rates, &k2);
  StateTimeDerivative(0.5 * dt, dt, q + 0.5 * k2, rates, &k3);
  StateTimeDerivative(dt, dt, q + k3, rates, &k4);
  *out = q + (k1 + 2 * k2 + 2 * k3 + k4) / 6;
}

void QuaternionIntegrator::StateTimeDerivative(double t, double dt,
                                               const Quaternion& q,
                                               const Rates& rates,
                                               Quaternion* out) const {
  const Eigen::Matrix<double, 3, 1> w0 = rates.head<3>();
  const Eigen::Matrix<double, 3, 1> w1 = rates.tail<3>();
  // For w0 = 1, w1 = 3, dt = 0.01 and t = 0.005 this gives 1 + 2 * 0.005 / 0.01 = 2.
  const Eigen::Matrix<double, 3, 1> w = w0 + ((w1 - w0) * t) / dt;
  // The product is evaluated into a temporary, so `out` may alias q.
  *out = (0.5 * geometry_toolbox::Omega(w)) * q;
  *out = *out * dt;
}
