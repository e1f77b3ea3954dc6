// Layout constraints and the small layout engine that solves them.
//
// A constraint says item1.attribute1 (relation) multiplier x
// item2.attribute2 + constant, or item1.attribute1 (relation) constant when
// there is no second item. A view's layoutSubviews (the base) places each
// subview whose translatesAutoresizingMaskIntoConstraints is false, one axis
// at a time (horizontal first), in the superview's bounds coordinates:
//   1. its size is an equality on its width (height), else the span between
//      two equal edges or an edge and the centre, else its intrinsic size
//      (the height for the solved width, from sizeThatFits), else its
//      present size;
//   2. the size is then bounded by every less-or-equal (and
//      greater-or-equal) constraint on it;
//   3. its position comes from an equal leading (top), else trailing
//      (bottom), else centre constraint, else its present position.
// Items are the superview, a sibling already placed, or none. Constraints
// are read from the superview and from the subview itself. Priorities do
// not exist: where constraints disagree the rule above decides.
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_NS_LAYOUT_CONSTRAINT_H_
#define PLATFORM_UIKIT_NS_LAYOUT_CONSTRAINT_H_

#include <memory>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ns_object.h"

class UIView;

enum NSLayoutAttribute : NSInteger {
  NSLayoutAttributeNotAnAttribute = 0,
  NSLayoutAttributeLeft = 1,
  NSLayoutAttributeRight = 2,
  NSLayoutAttributeTop = 3,
  NSLayoutAttributeBottom = 4,
  NSLayoutAttributeLeading = 5,
  NSLayoutAttributeTrailing = 6,
  NSLayoutAttributeWidth = 7,
  NSLayoutAttributeHeight = 8,
  NSLayoutAttributeCenterX = 9,
  NSLayoutAttributeCenterY = 10,
};

enum NSLayoutRelation : NSInteger {
  NSLayoutRelationLessThanOrEqual = -1,
  NSLayoutRelationEqual = 0,
  NSLayoutRelationGreaterThanOrEqual = 1,
};

class NSLayoutConstraint : public NSObject {
 public:
  // Makes a constraint; `item2` may be null with attribute2
  // NSLayoutAttributeNotAnAttribute. Items are held weakly.
  static std::shared_ptr<NSLayoutConstraint> constraintWithItem(
      const std::shared_ptr<UIView>& item1, NSLayoutAttribute attribute1,
      NSLayoutRelation relation, const std::shared_ptr<UIView>& item2,
      NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant);

  std::shared_ptr<UIView> firstItem() const { return first_item_.lock(); }
  std::shared_ptr<UIView> secondItem() const { return second_item_.lock(); }
  NSLayoutAttribute firstAttribute() const { return first_attribute_; }
  NSLayoutAttribute secondAttribute() const { return second_attribute_; }
  NSLayoutRelation relation() const { return relation_; }
  CGFloat multiplier() const { return multiplier_; }
  CGFloat constant() const { return constant_; }
  // Changes the constant; the view that holds the constraint needs layout.
  void setConstant(CGFloat constant);

 private:
  friend class UIView;
  std::weak_ptr<UIView> first_item_;
  std::weak_ptr<UIView> second_item_;
  NSLayoutAttribute first_attribute_ = NSLayoutAttributeNotAnAttribute;
  NSLayoutAttribute second_attribute_ = NSLayoutAttributeNotAnAttribute;
  NSLayoutRelation relation_ = NSLayoutRelationEqual;
  CGFloat multiplier_ = 1;
  CGFloat constant_ = 0;
  std::weak_ptr<UIView> owner_;  // The view that holds the constraint.
};

// Places the constrained subviews of `view` (the base of layoutSubviews).
void SolveConstraintsForSubviews(UIView* view);

#endif  // PLATFORM_UIKIT_NS_LAYOUT_CONSTRAINT_H_
