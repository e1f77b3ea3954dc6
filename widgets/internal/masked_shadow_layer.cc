/*
 * Renders a layer unmasked into one cairo group and its mask into a second, then paints the first
 * through the alpha of the second, so that the shadow is clipped along with the content.
 */
#include "widgets/internal/masked_shadow_layer.h"

#include <cairo.h>

#include "platform/uikit/cg_context.h"

std::shared_ptr<MaskedShadowLayer> MaskedShadowLayer::layer() {
  return std::make_shared<MaskedShadowLayer>();
}

std::shared_ptr<CALayer> MaskedShadowLayer::NewLayerOfSameClass() const {
  return std::make_shared<MaskedShadowLayer>();
}

void MaskedShadowLayer::renderInContext(CGContextRef context) {
  const std::shared_ptr<CALayer> mask_layer = mask();
  if (context == nullptr || isHidden() || !mask_layer) {
    CAShapeLayer::renderInContext(context);
    return;
  }
  cairo_t* cairo = context->cairo();
  cairo_push_group(cairo);
  // Detached so that the base class does not apply the mask itself; the local mask_layer keeps it
  // alive until it is put back.
  setMask(nullptr);
  CAShapeLayer::renderInContext(context);
  setMask(mask_layer);
  cairo_pattern_t* content = cairo_pop_group(cairo);

  cairo_push_group(cairo);
  CGContextSaveGState(context);
  CGContextConcatCTM(context, mask_layer->TransformToSuperlayer());
  mask_layer->renderInContext(context);
  CGContextRestoreGState(context);
  cairo_pattern_t* coverage = cairo_pop_group(cairo);

  cairo_save(cairo);
  cairo_set_source(cairo, content);
  cairo_mask(cairo, coverage);
  cairo_restore(cairo);
  cairo_pattern_destroy(coverage);
  cairo_pattern_destroy(content);
}
