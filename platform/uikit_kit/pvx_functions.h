// Small UI kit helpers: the iPad test, view animation options for a
// keyboard curve, and the first-responder lookup.
//
// Extension methods that the kit adds to the toolkit's classes are free
// functions with the receiver first: [view pvx_findFirstResponder] is
// pvx_findFirstResponder(view).
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_KIT_PVX_FUNCTIONS_H_
#define PLATFORM_UIKIT_KIT_PVX_FUNCTIONS_H_

#include <memory>

#include "platform/uikit/ui_view.h"

// True iff the device is an iPad.
bool PVXIsPad();
// Returns the view animation options that animate along `curve`: the curve
// in the options' curve bits (curve << 16).
UIViewAnimationOptions PVXAnimationOptionsFromAnimationCurve(NSUInteger curve);
// Returns the first responder among `view` and its descendants (the view
// first, then the subviews in order, depth first), or null.
std::shared_ptr<UIView> pvx_findFirstResponder(
    const std::shared_ptr<UIView>& view);

#endif  // PLATFORM_UIKIT_KIT_PVX_FUNCTIONS_H_
