// Colours: red, green, blue and alpha in [0, 1]. A colour object doubles as
// the drawing layer's colour reference (CGColorRef), so identity compares as
// the platform's object identity does.
//
// Thread safety: immutable once made.
#ifndef PLATFORM_UIKIT_UI_COLOR_H_
#define PLATFORM_UIKIT_UI_COLOR_H_

#include <memory>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ns_object.h"

class UIColor;
using CGColorRef = std::shared_ptr<UIColor>;

class UIColor : public NSObject {
 public:
  static std::shared_ptr<UIColor> colorWithRed(CGFloat red, CGFloat green,
                                               CGFloat blue, CGFloat alpha);
  static std::shared_ptr<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
  static std::shared_ptr<UIColor> blackColor();
  static std::shared_ptr<UIColor> whiteColor();
  static std::shared_ptr<UIColor> clearColor();
  static std::shared_ptr<UIColor> orangeColor();

  // Returns this colour as a drawing-layer colour (the same object).
  CGColorRef CGColor() const;
  // Makes this colour the fill colour of the current drawing context.
  void setFill() const;

  CGFloat red() const { return red_; }
  CGFloat green() const { return green_; }
  CGFloat blue() const { return blue_; }
  CGFloat alpha() const { return alpha_; }
  // Returns true iff the components are equal.
  bool isEqual(const UIColor& other) const;
  std::string description() const override;

 private:
  CGFloat red_ = 0, green_ = 0, blue_ = 0, alpha_ = 1;
};

#endif  // PLATFORM_UIKIT_UI_COLOR_H_
