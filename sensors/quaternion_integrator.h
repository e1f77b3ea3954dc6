// Integration of an angular rate into an orientation quaternion.
//
//   QuaternionIntegrator integrator;
//   Eigen::Matrix<double, 4, 1> q(0, 0, 0, 1);  // x, y, z, w
//   Eigen::Matrix<double, 6, 1> rates;          // start rate, end rate
//   rates << 0, 0, 1, 0, 0, 1;                  // rad/s about z
//   integrator.Integrate(q, rates, /*dt=*/0.01, &q);  // in place is fine
#ifndef SENSORS_QUATERNION_INTEGRATOR_H_
#define SENSORS_QUATERNION_INTEGRATOR_H_

#include <Eigen/Dense>

// Advances an orientation quaternion over one time step from two angular-rate
// samples, one at the start and one at the end of the step.
//
// Quaternions are (x, y, z, w): the vector part first, the scalar part last.
// Rates are (w0 about x, y, z at the start of the step, w1 about x, y, z at
// its end), in radians per unit of the step's time unit; dt is the step
// length in that unit and must be greater than zero (zero gives non-finite
// results). Inputs are not validated. Every operation writes its result to
// `*out`, which may be `q` itself.
//
// Thread safety: stateless; every operation may run on any thread at once.
class QuaternionIntegrator {
 public:
  using Quaternion = Eigen::Matrix<double, 4, 1>;
  using Rates = Eigen::Matrix<double, 6, 1>;

  QuaternionIntegrator() = default;

  // Writes one explicit Euler step with the start rate, normalised, with its
  // scalar part made non-negative (a negative one negates all four elements,
  // which gives the same rotation). A zero result gives non-finite values.
  void Integrate(const Quaternion& q, const Rates& rates, double dt,
                 Quaternion* out) const;

  // Writes q plus the increment of the start rate over the step; the end rate
  // does not enter. Not normalised.
  void EulerStateTransition(const Quaternion& q, const Rates& rates, double dt,
                            Quaternion* out) const;

  // Writes one second-order Runge-Kutta step, with its second stage at two
  // thirds of the step. Not normalised.
  void RungeKuttaSecondOrderStateTransition(const Quaternion& q,
                                            const Rates& rates, double dt,
                                            Quaternion* out) const;

  // Writes one classical fourth-order Runge-Kutta step. Not normalised.
  void RungeKuttaFourthOrderStateTransition(const Quaternion& q,
                                            const Rates& rates, double dt,
                                            Quaternion* out) const;

  // Writes the increment over a whole step of length `dt` for the derivative
  // at time `t` into the step (0 <= t <= dt): 0.5 * Omega(w(t)) * q * dt, with
  // w(t) interpolated linearly from the start rate (t = 0) to the end rate
  // (t = dt).
  void StateTimeDerivative(double t, double dt, const Quaternion& q,
                           const Rates& rates, Quaternion* out) const;
};

#endif  // SENSORS_QUATERNION_INTEGRATOR_H_
