// Lens distortion per colour channel: how a point on the tangent plane at unit
// distance from the eye moves through the viewer's lens, and back.
//
//   auto lens = std::make_shared<PolynomialRadialDistortion>(0.441f, 0.156f);
//   auto seen = lens->Distort(nacre::Point<2, float>(0.5f, 0.f));
//   auto back = lens->DistortInverse(seen);  // (0.5, 0) again
//
// Thread safety: the distortions here are immutable; their operations may run
// on any thread at once.
#ifndef PLATFORM_KIT_HMD_COLOR_CHANNEL_DISTORTION_H_
#define PLATFORM_KIT_HMD_COLOR_CHANNEL_DISTORTION_H_

#include "platform/nacre/math/vector.h"

namespace lumo {

// The colour channels of a screen pixel; indexes per-channel tables.
enum RgbColorChannel : int { kRed = 0, kGreen = 1, kBlue = 2 };

// A mapping of tangent-plane points and its inverse.
class ColorChannelDistortion {
 public:
  virtual ~ColorChannelDistortion() = default;

  // Returns where the lens shows the tangent-plane point `p`.
  virtual nacre::Point<2, float> Distort(
      const nacre::Point<2, float>& p) const = 0;
  // Returns the point that Distort maps to `p`.
  virtual nacre::Point<2, float> DistortInverse(
      const nacre::Point<2, float>& p) const = 0;
};

// Maps every point to itself.
class IdentityDistortion : public ColorChannelDistortion {
 public:
  nacre::Point<2, float> Distort(
      const nacre::Point<2, float>& p) const override;
  nacre::Point<2, float> DistortInverse(
      const nacre::Point<2, float>& p) const override;
};

// The radial polynomial model: a point at radius r from the optical axis moves
// along its radius to r' = r (1 + k1 r^2 + k2 r^4). DistortInverse solves that
// equation for r numerically; it is exact to float precision wherever r' grows
// with r from the axis out to the point (the lens's field), and otherwise
// returns the best radius it found.
class PolynomialRadialDistortion : public ColorChannelDistortion {
 public:
  PolynomialRadialDistortion(float k1, float k2) : k1_(k1), k2_(k2) {}

  nacre::Point<2, float> Distort(
      const nacre::Point<2, float>& p) const override;
  nacre::Point<2, float> DistortInverse(
      const nacre::Point<2, float>& p) const override;

 private:
  const float k1_;
  const float k2_;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_HMD_COLOR_CHANNEL_DISTORTION_H_
