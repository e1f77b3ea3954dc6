/*
 * Places constrained subviews in a single pass, without a general equation solver. For each
 * subview, every constraint that mentions it is reduced to a bound: an edge, centre or size
 * related to a plain number. The bounds of one axis then give a size and a position, the
 * horizontal axis first because the height may depend on the width. Other views are read at their
 * present frames, so the order of the subviews matters.
 */
#include "platform/uikit/ns_layout_constraint.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "platform/uikit/ui_view.h"

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(
    const std::shared_ptr<UIView>& item1, NSLayoutAttribute attribute1,
    NSLayoutRelation relation, const std::shared_ptr<UIView>& item2,
    NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant) {
  // owner_ stays empty here, so changing the constant triggers no layout until the constraint has
  // an owner.
  auto constraint = std::make_shared<NSLayoutConstraint>();
  constraint->first_item_ = item1;
  constraint->first_attribute_ = attribute1;
  constraint->relation_ = relation;
  constraint->second_item_ = item2;
  constraint->second_attribute_ = attribute2;
  constraint->multiplier_ = multiplier;
  constraint->constant_ = constant;
  return constraint;
}

void NSLayoutConstraint::setConstant(CGFloat constant) {
  // An unchanged constant must not cost a layout pass.
  if (constant == constant_) return;
  constant_ = constant;
  if (auto owner = owner_.lock()) owner->setNeedsLayout();
}

namespace {

enum class Axis { kHorizontal, kVertical };

Axis AxisOf(NSLayoutAttribute attribute) {
  switch (attribute) {
    case NSLayoutAttributeTop:
    case NSLayoutAttributeBottom:
    case NSLayoutAttributeHeight:
    case NSLayoutAttributeCenterY:
      return Axis::kVertical;
    // NSLayoutAttributeNotAnAttribute lands here too; its role is kNone, so SolveAxis takes
    // nothing from it.
    default:
      return Axis::kHorizontal;
  }
}

// The three kinds of attribute along one axis.
enum class Role { kMin, kMax, kCenter, kSize, kNone };

// Leading is treated as left and trailing as right, with no mirroring for right-to-left text.
Role RoleOf(NSLayoutAttribute attribute) {
  switch (attribute) {
    case NSLayoutAttributeLeft:
    case NSLayoutAttributeLeading:
    case NSLayoutAttributeTop:
      return Role::kMin;
    case NSLayoutAttributeRight:
    case NSLayoutAttributeTrailing:
    case NSLayoutAttributeBottom:
      return Role::kMax;
    case NSLayoutAttributeCenterX:
    case NSLayoutAttributeCenterY:
      return Role::kCenter;
    case NSLayoutAttributeWidth:
    case NSLayoutAttributeHeight:
      return Role::kSize;
    default:
      return Role::kNone;
  }
}

// For a rectangle at (10, 20) of size 100 x 40, right is 110 and centre y is 40. An attribute
// without a role gives 0.
CGFloat ValueOf(CGRect rect, NSLayoutAttribute attribute) {
  const bool vertical = AxisOf(attribute) == Axis::kVertical;
  const CGFloat min = vertical ? CGRectGetMinY(rect) : CGRectGetMinX(rect);
  const CGFloat size = vertical ? rect.size.height : rect.size.width;
  switch (RoleOf(attribute)) {
    case Role::kMin:
      return min;
    case Role::kMax:
      return min + size;
    case Role::kCenter:
      return min + size / 2;
    case Role::kSize:
      return size;
    case Role::kNone:
      break;
  }
  return 0;
}

// One relation on an attribute of the view being placed, with its right
// side already evaluated: attribute (relation) value.
struct Bound {
  Role role;
  NSLayoutRelation relation;
  CGFloat value;
};

// Returns the rectangle of `item` in `container`'s bounds coordinates, or
// nothing when it is neither the container nor one of its subviews.
std::optional<CGRect> RectOfItem(const UIView* container, const UIView* item) {
  // Subview frames are in the container's bounds coordinates, so the container itself must be read
  // by its bounds and not by its frame.
  if (item == container) return container->bounds();
  if (item != nullptr && item->superview().get() == container) {
    return item->frame();
  }
  return std::nullopt;
}

// Turns `constraint` into a bound on `subject` along `axis`, when it says
// something about it.
std::optional<Bound> BoundFor(const UIView* container, const UIView* subject,
                              const NSLayoutConstraint& c, Axis axis) {
  // The items are held weakly; these locked pointers keep both views alive while their rectangles
  // are read.
  const std::shared_ptr<UIView> first = c.firstItem();
  const std::shared_ptr<UIView> second = c.secondItem();
  if (first.get() == subject && AxisOf(c.firstAttribute()) == axis) {
    CGFloat value = c.constant();
    if (second) {
      // Relating a view to itself gives no bound, as the right side would depend on the rectangle
      // being solved.
      if (second.get() == subject) return std::nullopt;
      std::optional<CGRect> rect = RectOfItem(container, second.get());
      if (!rect) return std::nullopt;
      value += c.multiplier() * ValueOf(*rect, c.secondAttribute());
    }
    return Bound{RoleOf(c.firstAttribute()), c.relation(), value};
  }
  // The subject may also be on the right side. A zero multiplier is left out because it says
  // nothing about the subject and would divide by zero.
  if (second.get() == subject && first && first.get() != subject &&
      AxisOf(c.secondAttribute()) == axis && c.multiplier() != 0) {
    // first = m * subject + k  gives  subject = (first - k) / m; the
    // relation turns round when m is negative.
    std::optional<CGRect> rect = RectOfItem(container, first.get());
    if (!rect) return std::nullopt;
    const CGFloat value =
        (ValueOf(*rect, c.firstAttribute()) - c.constant()) / c.multiplier();
    NSLayoutRelation relation = c.relation();
    if (relation != NSLayoutRelationEqual) {
      // Moving the subject to the left side reverses the relation, and dividing by a negative
      // multiplier reverses it once more, so only a positive one negates it. With first at 110,
      // first >= 2 * subject + 10 becomes subject <= 50, while a multiplier of -2 gives subject >=
      // -50. Negation works because the two inequalities are -1 and 1.
      const bool flip = c.multiplier() > 0;
      relation = flip ? static_cast<NSLayoutRelation>(-relation) : relation;
    }
    return Bound{RoleOf(c.secondAttribute()), relation, value};
  }
  return std::nullopt;
}

// Solves one axis of `subject`: returns (min edge, size).
std::pair<CGFloat, CGFloat> SolveAxis(const std::vector<Bound>& bounds,
                                      CGFloat current_min, CGFloat current_size,
                                      CGFloat intrinsic) {
  // Of several equalities with the same role the first one counts, so the order of the bounds
  // decides conflicts.
  std::optional<CGFloat> size, min, max, center;
  for (const Bound& b : bounds) {
    if (b.relation != NSLayoutRelationEqual) continue;
    if (b.role == Role::kSize && !size) size = b.value;
    if (b.role == Role::kMin && !min) min = b.value;
    if (b.role == Role::kMax && !max) max = b.value;
    if (b.role == Role::kCenter && !center) center = b.value;
  }
  // Without a size equality, two known positions fix the size: edges at 20 and 120 give 100, and
  // so do a near edge at 20 and a centre at 70.
  if (!size) {
    if (min && max) {
      size = *max - *min;
    } else if (min && center) {
      size = 2 * (*center - *min);
    } else if (max && center) {
      size = 2 * (*max - *center);
    } else if (intrinsic != UIViewNoIntrinsicMetric) {
      size = intrinsic;
    } else {
      size = current_size;
    }
  }
  // Size limits apply in list order, so the later one wins where they contradict: 50 with >= 100
  // and then <= 80 ends at 80. Inequalities on edges and centres have no effect.
  for (const Bound& b : bounds) {
    if (b.role != Role::kSize) continue;
    if (b.relation == NSLayoutRelationLessThanOrEqual) {
      size = std::min(*size, b.value);
    }
    if (b.relation == NSLayoutRelationGreaterThanOrEqual) {
      size = std::max(*size, b.value);
    }
  }
  // Crossed edges, such as a min of 120 with a max of 20, would otherwise give a size of -100.
  size = std::max<CGFloat>(0, *size);
  CGFloat position = current_min;
  // Uses the size after limiting, so a far edge at 200 with a size limited to 80 puts the view at
  // 120. When both edges are set and a limit changed the size, the near edge holds.
  if (min) {
    position = *min;
  } else if (max) {
    position = *max - *size;
  } else if (center) {
    position = *center - *size / 2;
  }
  return {position, *size};
}

}  // namespace

void SolveConstraintsForSubviews(UIView* view) {
  // Works on a copy of the list, so changes to the view's subviews during the loop can't disturb
  // the iteration.
  const std::vector<std::shared_ptr<UIView>> subviews = view->subviews();
  for (const auto& subview : subviews) {
    if (subview->translatesAutoresizingMaskIntoConstraints()) continue;
    std::vector<std::shared_ptr<NSLayoutConstraint>> all = view->constraints();
    const auto& own = subview->constraints();
    // The superview's constraints come first and therefore win over the subview's own among
    // equalities of one role.
    all.insert(all.end(), own.begin(), own.end());
    std::vector<Bound> horizontal, vertical;
    for (const auto& constraint : all) {
      if (auto b =
              BoundFor(view, subview.get(), *constraint, Axis::kHorizontal)) {
        horizontal.push_back(*b);
      }
      if (auto b =
              BoundFor(view, subview.get(), *constraint, Axis::kVertical)) {
        vertical.push_back(*b);
      }
    }
    // With no bound at all the frame is left alone. A bound on one axis is enough to solve both,
    // so the other axis may still take its intrinsic size.
    if (horizontal.empty() && vertical.empty()) continue;
    const CGRect frame = subview->frame();
    const CGSize intrinsic = subview->intrinsicContentSize();
    const auto [x, width] = SolveAxis(horizontal, frame.origin.x,
                                      frame.size.width, intrinsic.width);
    CGFloat intrinsic_height = intrinsic.height;
    // The height is asked for at the width just solved, so wrapped content gets the height it
    // needs. UIViewNoIntrinsicMetric must pass through unchanged, since SolveAxis tests for it.
    if (intrinsic_height != UIViewNoIntrinsicMetric) {
      intrinsic_height =
          subview->sizeThatFits({width, std::numeric_limits<CGFloat>::max()})
              .height;
    }
    const auto [y, height] = SolveAxis(vertical, frame.origin.y,
                                       frame.size.height, intrinsic_height);
    // Must happen before the next subview is solved, as later siblings read this frame.
    subview->setFrame(CGRectMake(x, y, width, height));
  }
}
