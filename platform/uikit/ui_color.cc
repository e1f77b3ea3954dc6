/*
 * Makes colours from components stored exactly as given and hands them to the drawing layer. The
 * greys and named colours all end in colorWithRed, which allocates a new object each time, so two
 * blackColor() results are isEqual yet differ as pointers.
 */
#include "platform/uikit/ui_color.h"

#include <sstream>

#include "platform/uikit/cg_context.h"

std::shared_ptr<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green,
                                               CGFloat blue, CGFloat alpha) {
  auto color = std::make_shared<UIColor>();
  color->red_ = red;
  color->green_ = green;
  color->blue_ = blue;
  color->alpha_ = alpha;
  return color;
}

std::shared_ptr<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
  return colorWithRed(white, white, white, alpha);
}

std::shared_ptr<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
std::shared_ptr<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
std::shared_ptr<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }
std::shared_ptr<UIColor> UIColor::orangeColor() {
  return colorWithRed(1, 0.5, 0, 1);
}

CGColorRef UIColor::CGColor() const {
  // The casts only change the pointer's type, so repeated calls give the same reference. The
  // colour must already be owned by a shared_ptr.
  return std::const_pointer_cast<UIColor>(
      std::static_pointer_cast<const UIColor>(shared_from_this()));
}

void UIColor::setFill() const {
  CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), CGColor());
}

bool UIColor::isEqual(const UIColor& other) const {
  return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ &&
         alpha_ == other.alpha_;
}

std::string UIColor::description() const {
  std::ostringstream out;
  out << "UIColor(" << red_ << ", " << green_ << ", " << blue_ << ", " << alpha_
      << ")";
  return out.str();
}
