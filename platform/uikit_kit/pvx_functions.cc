/*
 * Stateless helpers over the toolkit: a device check, a bit shift and a recursive tree search that
 * stops at its first match.
 */
#include "platform/uikit_kit/pvx_functions.h"

#include "platform/uikit/ui_application.h"

bool PVXIsPad() { return UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad; }

UIViewAnimationOptions PVXAnimationOptionsFromAnimationCurve(NSUInteger curve) {
  // Curve 7 becomes 0x70000, leaving the low 16 bits clear.
  return static_cast<UIViewAnimationOptions>(curve) << 16;
}

std::shared_ptr<UIView> pvx_findFirstResponder(
    const std::shared_ptr<UIView>& view) {
  if (!view) return nullptr;
  if (view->isFirstResponder()) return view;
  for (const auto& subview : view->subviews()) {
    if (auto found = pvx_findFirstResponder(subview)) return found;
  }
  return nullptr;
}
