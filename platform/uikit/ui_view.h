// Views: the rectangles of the UI tree. Each view owns a layer (its geometry
// and appearance live there), keeps its subviews in back-to-front order
// (holding them; the superview is a weak reference), lays them out through
// layout constraints and autoresizing masks, hit-tests touches, converts
// coordinates, draws through drawRect, and animates property changes made
// inside an animateWithDuration block.
//
// Creation is two-phase: Alloc<UIView>() then initWithFrame(frame) (or
// init() or initWithCoder(coder), which are initWithFrame(CGRectZero));
// subclasses override the initialiser and call the base first.
//
// View animations: the animations function runs at once, so the model
// values change at once; each changed property of a view's layer ("bounds",
// "position", "opacity", "transform", "backgroundColor") gets an animation
// under its key path, from the old value (or, with
// UIViewAnimationOptionBeginFromCurrentState, the value on screen) to the new
// one. The completion runs when the run loop's clock passes delay +
// duration, with finished = false if one of the animations was removed
// first; with nothing animated (or a duration of 0) it runs on the next turn
// with finished = true. Inside a transaction with an animation timing
// function (CATransaction::setAnimationTimingFunction), that function
// replaces the options' curve.
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_UI_VIEW_H_
#define PLATFORM_UIKIT_UI_VIEW_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ca_layer.h"
#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/ui_color.h"

class NSLayoutConstraint;
class UICoordinateSpace;
class UIViewController;
class UIWindow;

// A touch or other input event; this toolkit passes none (null) in tests.
class UIEvent : public NSObject {};

// Anything that can take part in input: views and view controllers.
class UIResponder : public NSObject {
 public:
  virtual bool canBecomeFirstResponder() const { return false; }
  // Makes this the one first responder; false iff it cannot be one.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
};

enum UIViewAutoresizing : NSUInteger {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
  UIViewAutoresizingFlexibleWidth = 1 << 1,
  UIViewAutoresizingFlexibleRightMargin = 1 << 2,
  UIViewAutoresizingFlexibleTopMargin = 1 << 3,
  UIViewAutoresizingFlexibleHeight = 1 << 4,
  UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewAnimationCurve : NSInteger {
  UIViewAnimationCurveEaseInOut = 0,
  UIViewAnimationCurveEaseIn = 1,
  UIViewAnimationCurveEaseOut = 2,
  UIViewAnimationCurveLinear = 3,
};

// Option bits; the curve sits in bits 16 and up (curve << 16).
using UIViewAnimationOptions = NSUInteger;
constexpr UIViewAnimationOptions UIViewAnimationOptionBeginFromCurrentState =
    1 << 2;
constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseInOut = 0 << 16;
constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseIn = 1 << 16;
constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseOut = 2 << 16;
constexpr UIViewAnimationOptions UIViewAnimationOptionCurveLinear = 3 << 16;

// Returned by intrinsicContentSize for a dimension the view has no
// preference for.
constexpr CGFloat UIViewNoIntrinsicMetric = -1;

class NSCoder;

class UIView : public UIResponder, public CALayerDelegate {
 public:
  UIView();
  ~UIView() override;

  void init() override;
  virtual void initWithFrame(CGRect frame);
  // Initialises the view from an archive; returns the view, or null from a
  // class that cannot be made from one.
  virtual std::shared_ptr<UIView> initWithCoder(
      const std::shared_ptr<NSCoder>& coder);

  const std::shared_ptr<CALayer>& layer() const { return layer_; }

  // Geometry (in the superview's coordinates for frame and center).
  CGRect frame() const { return layer_->frame(); }
  virtual void setFrame(CGRect frame);
  CGRect bounds() const { return layer_->bounds(); }
  virtual void setBounds(CGRect bounds);
  CGPoint center() const { return layer_->position(); }
  virtual void setCenter(CGPoint center);
  CGAffineTransform transform() const { return layer_->affineTransform(); }
  virtual void setTransform(CGAffineTransform transform);

  // Tree.
  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<UIView>>& subviews() const {
    return subviews_;
  }
  // Returns the window this view is in, or null.
  std::shared_ptr<UIWindow> window() const;
  void addSubview(const std::shared_ptr<UIView>& view);
  // Inserts `view` at `index` of the subviews (clamped), taking it from its
  // old superview first.
  void insertSubview(const std::shared_ptr<UIView>& view, NSInteger index);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<UIView>& view);
  // Called after a subview was added, and before one is removed.
  virtual void didAddSubview(const std::shared_ptr<UIView>& subview);
  virtual void willRemoveSubview(const std::shared_ptr<UIView>& subview);
  // Returns true iff this view is `view` or one of its descendants.
  bool isDescendantOfView(const std::shared_ptr<UIView>& view) const;

  // Appearance.
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  CGFloat alpha() const { return layer_->opacity(); }
  virtual void setAlpha(CGFloat alpha);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  std::shared_ptr<UIColor> backgroundColor() const {
    return layer_->backgroundColor();
  }
  virtual void setBackgroundColor(std::shared_ptr<UIColor> color);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  // The view's own tint, else its superview's, else the system tint.
  std::shared_ptr<UIColor> tintColor() const;
  virtual void setTintColor(std::shared_ptr<UIColor> color);
  NSInteger tag() const { return tag_; }
  void setTag(NSInteger tag) { tag_ = tag; }

  // Layout.
  UIViewAutoresizing autoresizingMask() const { return autoresizing_; }
  void setAutoresizingMask(NSUInteger mask) {
    autoresizing_ = static_cast<UIViewAutoresizing>(mask);
  }
  bool translatesAutoresizingMaskIntoConstraints() const {
    return translates_autoresizing_;
  }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
  void setNeedsLayout();
  // Lays out this view and its subtree where needed.
  void layoutIfNeeded();
  // The base places the subviews that have constraints (translates off) by
  // the constraints of this view and of those subviews.
  virtual void layoutSubviews();
  virtual CGSize sizeThatFits(CGSize size) const;
  void sizeToFit();
  virtual CGSize intrinsicContentSize() const;
  void addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
  void addConstraints(
      const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
  const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const {
    return constraints_;
  }

  // Drawing: drawRect draws the view's own content into the current context.
  virtual void drawRect(CGRect rect);
  void setNeedsDisplay() { layer_->setNeedsDisplay(); }

  // Touches.
  bool isUserInteractionEnabled() const { return user_interaction_; }
  void setUserInteractionEnabled(bool enabled) { user_interaction_ = enabled; }
  virtual bool pointInside(CGPoint point, const UIEvent* event) const;
  // Returns the frontmost visible, interactive descendant (or this view)
  // that contains `point`, or null.
  virtual std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event);

  // Coordinates. A null view means the window (the root of the tree when the
  // view is in no window).
  CGPoint convertPointToView(CGPoint point,
                             const std::shared_ptr<UIView>& view) const;
  CGPoint convertPointFromView(CGPoint point,
                               const std::shared_ptr<UIView>& view) const;
  CGRect convertRectToView(CGRect rect,
                           const std::shared_ptr<UIView>& view) const;
  CGRect convertRectFromView(CGRect rect,
                             const std::shared_ptr<UIView>& view) const;
  CGRect convertRectToCoordinateSpace(
      CGRect rect, const std::shared_ptr<UICoordinateSpace>& space) const;
  // Converts between this view's coordinates and the screen's (the space
  // that windows' frames are given in).
  CGPoint ConvertPointToScreen(CGPoint point) const;
  CGPoint ConvertPointFromScreen(CGPoint point) const;

  // Accessibility.
  bool isAccessibilityElement() const { return accessibility_element_; }
  void setIsAccessibilityElement(bool is) { accessibility_element_ = is; }
  bool accessibilityViewIsModal() const { return accessibility_modal_; }
  void setAccessibilityViewIsModal(bool modal) { accessibility_modal_ = modal; }
  bool accessibilityElementsHidden() const { return accessibility_hidden_; }
  void setAccessibilityElementsHidden(bool hidden) {
    accessibility_hidden_ = hidden;
  }
  const std::string& accessibilityLabel() const { return accessibility_label_; }
  void setAccessibilityLabel(std::string label) {
    accessibility_label_ = std::move(label);
  }
  const std::string& accessibilityIdentifier() const {
    return accessibility_identifier_;
  }
  void setAccessibilityIdentifier(std::string identifier) {
    accessibility_identifier_ = std::move(identifier);
  }
  // The VoiceOver escape gesture; returns true iff the view handled it.
  virtual bool accessibilityPerformEscape() { return false; }

  // View animations.
  static void animateWithDuration(NSTimeInterval duration,
                                  const std::function<void()>& animations);
  static void animateWithDuration(NSTimeInterval duration,
                                  const std::function<void()>& animations,
                                  std::function<void(bool)> completion);
  static void animateWithDuration(NSTimeInterval duration, NSTimeInterval delay,
                                  UIViewAnimationOptions options,
                                  const std::function<void()>& animations,
                                  std::function<void(bool)> completion);

  // CALayerDelegate.
  void drawLayerInContext(CALayer* layer, CGContextRef context) override;
  void layoutSublayersOfLayer(CALayer* layer) override;
  bool AnimatesLayerChanges() const override { return true; }

  // The controller whose view this is, or null.
  std::shared_ptr<UIViewController> viewController() const {
    return view_controller_.lock();
  }

 protected:
  // Replaces the layer before initialisation (for views with their own layer
  // class). REQUIRES: called from a constructor.
  void ReplaceLayer(std::shared_ptr<CALayer> layer);

 private:
  // True iff `c` names this view or one of its descendants.
  bool NamesViewOrDescendant(const NSLayoutConstraint& c) const;
  friend class UIViewController;
  void ResizeSubviews(CGSize old_size);
  void MoveSubviewLayer(const std::shared_ptr<UIView>& view, size_t index);

  std::shared_ptr<CALayer> layer_;
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
  std::weak_ptr<UIViewController> view_controller_;
  std::shared_ptr<UIColor> tint_color_;
  UIViewAutoresizing autoresizing_ = UIViewAutoresizingNone;
  bool translates_autoresizing_ = true;
  bool opaque_ = true;
  bool user_interaction_ = true;
  NSInteger tag_ = 0;
  bool accessibility_element_ = false;
  bool accessibility_modal_ = false;
  bool accessibility_hidden_ = false;
  std::string accessibility_label_;
  std::string accessibility_identifier_;
};

#endif  // PLATFORM_UIKIT_UI_VIEW_H_
