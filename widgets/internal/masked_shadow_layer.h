// A shape layer whose mask also covers the shadow it casts, as the
// platform's compositor does. The headless toolkit applies a mask to a
// layer's content and sublayers only, which would leave the part of a
// shadow that lies under its own surface visible.
// Thread safety: main thread only, like every layer.
#ifndef WIDGETS_INTERNAL_MASKED_SHADOW_LAYER_H_
#define WIDGETS_INTERNAL_MASKED_SHADOW_LAYER_H_

#include <memory>

#include "platform/uikit/ca_layer.h"

class MaskedShadowLayer : public CAShapeLayer {
 public:
  static std::shared_ptr<MaskedShadowLayer> layer();

  // Renders shadow, content and sublayers together through the mask.
  void renderInContext(CGContextRef context) override;

 protected:
  std::shared_ptr<CALayer> NewLayerOfSameClass() const override;
};

#endif  // WIDGETS_INTERNAL_MASKED_SHADOW_LAYER_H_
