// Draws a soft shadow of a path on Cairo.
// Thread safety: no shared state.
#ifndef PLATFORM_UIKIT_INTERNAL_SHADOW_BLUR_H_
#define PLATFORM_UIKIT_INTERNAL_SHADOW_BLUR_H_

#include <cairo.h>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/cg_path.h"

// Fills `shape` moved by `offset` with the colour, blurred by a Gaussian of
// standard deviation radius / 2 (three box passes), onto `cairo`.
void DrawBlurredShadow(cairo_t* cairo, const CGPath& shape, CGSize offset,
                       CGFloat radius, double red, double green, double blue,
                       double alpha);

#endif  // PLATFORM_UIKIT_INTERNAL_SHADOW_BLUR_H_
