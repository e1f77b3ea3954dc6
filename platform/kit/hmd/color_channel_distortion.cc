#include "platform/kit/hmd/color_channel_distortion.h"

#include <cmath>

namespace lumo {
namespace {

constexpr int kMaxNewtonSteps = 32;
constexpr double kRadiusTolerance = 1e-12;

}  // namespace

nacre::Point<2, float> IdentityDistortion::Distort(
    const nacre::Point<2, float>& p) const {
  return p;
}

nacre::Point<2, float> IdentityDistortion::DistortInverse(
    const nacre::Point<2, float>& p) const {
  return p;
}

nacre::Point<2, float> PolynomialRadialDistortion::Distort(
    const nacre::Point<2, float>& p) const {
  const float r2 = p[0] * p[0] + p[1] * p[1];
  const float scale = 1.f + (k1_ + k2_ * r2) * r2;
  return nacre::Point<2, float>(p[0] * scale, p[1] * scale);
}

nacre::Point<2, float> PolynomialRadialDistortion::DistortInverse(
    const nacre::Point<2, float>& p) const {
  const double target = std::hypot(double{p[0]}, double{p[1]});
  if (target == 0.0) return p;
  // Newton's method on f(r) = r (1 + k1 r^2 + k2 r^4) - target, from r =
  // target. Where f grows on [0, r], each step moves toward the root.
  const double k1 = k1_;
  const double k2 = k2_;
  double r = target;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const double r2 = r * r;
    const double f = r * (1.0 + (k1 + k2 * r2) * r2) - target;
    const double slope = 1.0 + (3.0 * k1 + 5.0 * k2 * r2) * r2;
    if (!(slope > 0.0)) break;  // Outside the lens's field.
    const double next = r - f / slope;
    if (!std::isfinite(next)) break;
    const bool converged = std::abs(next - r) <= kRadiusTolerance * target;
    r = next;
    if (converged) break;
  }
  const double scale = r / target;
  return nacre::Point<2, float>(p[0] * scale, p[1] * scale);
}

}  // namespace lumo
