// The material-style shadow layer: the shadow of a surface floating at an
// elevation, drawn as a soft ambient shadow and a sharper, downward key
// shadow, each cast by a shape sublayer of the surface's shape.
//
//   auto card = New<ZNTShadow>();
//   card->setBounds(CGRectMake(0, 0, 120, 80));
//   card->setCornerRadius(2);
//   card->setElevation(8, 0.2);  // Animates from the shadow on screen.
//
// Thread safety: main thread only, like every layer.
#ifndef WIDGETS_SHADOW_LAYER_H_
#define WIDGETS_SHADOW_LAYER_H_

#include <memory>

#include "platform/uikit/ca_layer.h"
#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/cg_path.h"

// Opacity of the key shadow of an elevated surface.
extern const float kZNTKeyShadowOpacity;
// Opacity of the ambient shadow of an elevated surface.
extern const float kZNTAmbientShadowOpacity;

// Radius, offset and opacity of both shadows of one elevation.
struct ZNTShadowMetrics {
  float ambientShadowRadius = 0;
  CGSize ambientShadowOffset = CGSizeZero;
  float ambientShadowOpacity = 0;
  float keyShadowRadius = 0;
  CGSize keyShadowOffset = CGSizeZero;
  float keyShadowOpacity = 0;
};

class ZNTShadow : public CALayer {
 public:
  // Makes both shadow sublayers (bottom first) with a clear background and
  // a black shadow colour; elevation 0, mask on.
  void init() override;

  // Returns the ambient shadow radius of elevation `e` (single precision).
  static float ambientShadowBlur(float e);
  // Returns the key shadow radius of elevation `e` (single precision).
  static float keyShadowBlur(float e);
  // Returns the key shadow's downward offset at elevation `e`.
  static float keyShadowYOff(float e);
  // Returns the shadows of elevation `e`; all zero for e <= 0 and NaN.
  static ZNTShadowMetrics shadowMetricsWithElevation(float e);

  float elevation() const { return elevation_; }
  // Sets the elevation at once.
  void setElevation(float elevation);
  // Sets the elevation and animates both shadows to it over `duration`
  // seconds, starting from the shadows on screen.
  void setElevation(float elevation, NSTimeInterval duration);
  // Replaces the animations of both sublayers with one group each that
  // moves them to `metrics` over `duration`, and sets the final values.
  void setMetrics(const ZNTShadowMetrics& metrics, NSTimeInterval duration);

  bool applyShadowMask() const { return apply_shadow_mask_; }
  // true gives both sublayers a fresh mask (top first); false removes both.
  void setApplyShadowMask(bool apply);

  // The sublayer casting the ambient shadow (the upper one).
  const std::shared_ptr<CAShapeLayer>& topShadow() const { return top_shadow_; }
  // The sublayer casting the key shadow (the lower one).
  const std::shared_ptr<CAShapeLayer>& bottomShadow() const {
    return bottom_shadow_;
  }

  // Returns how far the shadows of elevation `e` reach beyond the shape:
  // the larger radius plus the larger offset, per axis.
  CGSize shadowSpreadForElevation(float e) const;
  // Returns a mask for `layer` that covers its bounds grown by twice the
  // dialog elevation's spread, minus the layer's shape (even-odd rule).
  std::shared_ptr<CAShapeLayer> shadowLayerMaskForLayer(
      const std::shared_ptr<CALayer>& layer) const;
  // Returns the bounds, rounded by the corner radius when it is not 0.
  std::shared_ptr<UIBezierPath> defaultShadowPath() const;

  // Sets the path here and on both sublayers, remasking them when the mask
  // is on.
  void setShadowPath(CGPathRef path) override;
  void setShadowColor(CGColorRef color) override;
  void setShouldRasterize(bool rasterize) override;
  // A change of size clears the sublayers' shadow paths and requests a
  // layout; a move keeps them.
  void setBounds(CGRect bounds) override;
  void layoutSublayers() override;
  // Sizes both sublayers to the bounds, remasks them when the mask is on and
  // gives a sublayer without a shadow path the layer's, or the default one.
  void commonLayoutSublayers();
  // Renders the layer with both shadows filled in the layer's background.
  void renderInContext(CGContextRef context) override;

 private:
  static std::shared_ptr<CAShapeLayer> NewShadowSublayer();

  float elevation_ = 0;
  bool apply_shadow_mask_ = true;
  std::shared_ptr<CAShapeLayer> top_shadow_;
  std::shared_ptr<CAShapeLayer> bottom_shadow_;
};

#endif  // WIDGETS_SHADOW_LAYER_H_
