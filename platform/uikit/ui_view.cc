#include "platform/uikit/ui_view.h"

#include <algorithm>
#include <utility>

#include "platform/uikit/cg_context.h"
#include "platform/uikit/internal/animations.h"
#include "platform/uikit/ns_layout_constraint.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view_controller.h"

namespace {

// The slot is weak, so it does not keep a responder alive, and a destroyed one reads as no first
// responder. The pointer itself is never freed, so the slot stays usable during static
// destruction.
std::weak_ptr<UIResponder>& FirstResponder() {
  static auto* const responder = new std::weak_ptr<UIResponder>();
  return *responder;
}

// Maps a view animation's curve bits to a timing function.
std::shared_ptr<CAMediaTimingFunction> TimingForOptions(
    UIViewAnimationOptions options) {
  // The mask keeps bits 16 to 19. For example, 3 << 16 yields 3, linear; 0 and values without a
  // case, such as 7, fall to ease-in-ease-out.
  switch ((options >> 16) & 0xf) {
    case UIViewAnimationCurveEaseIn:
      return CAMediaTimingFunction::functionWithName(
          kCAMediaTimingFunctionEaseIn);
    case UIViewAnimationCurveEaseOut:
      return CAMediaTimingFunction::functionWithName(
          kCAMediaTimingFunctionEaseOut);
    case UIViewAnimationCurveLinear:
      return CAMediaTimingFunction::functionWithName(
          kCAMediaTimingFunctionLinear);
    default:
      return CAMediaTimingFunction::functionWithName(
          kCAMediaTimingFunctionEaseInEaseOut);
  }
}

// Distributes `delta` over the flexible parts of one axis.
void Autoresize(CGFloat* min, CGFloat* size, CGFloat old_container,
                CGFloat delta, bool flexible_min, bool flexible_size,
                bool flexible_max) {
  // The far margin is whatever the old container leaves over. With a container of 100, min 10 and
  // size 60 it is 30.
  const CGFloat max_margin = old_container - *min - *size;
  // The parts are captured before `min` changes, so the size's share still uses the old
  // proportions. With the size (60) and far margin (30) flexible and a delta of 45, the size grows
  // by 45 * 60 / 90 = 30; the margin's 15 is not stored, it results from the new container size.
  const CGFloat parts[] = {flexible_min ? *min : 0, flexible_size ? *size : 0,
                           flexible_max ? max_margin : 0};
  const int flexible =
      (flexible_min ? 1 : 0) + (flexible_size ? 1 : 0) + (flexible_max ? 1 : 0);
  if (flexible == 0) return;
  const CGFloat total = parts[0] + parts[1] + parts[2];
  auto share = [&](int i, bool is_flexible) -> CGFloat {
    if (!is_flexible) return 0;
    // When the flexible parts add up to nothing there are no proportions to follow, so the delta
    // is split evenly, which also avoids dividing by zero.
    return total > 0 ? delta * parts[i] / total : delta / flexible;
  };
  *min += share(0, flexible_min);
  *size += share(1, flexible_size);
}

}  // namespace

bool UIResponder::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  // Storing here displaces whichever responder held the slot. shared_from_this needs the object to
  // be owned by a shared_ptr already.
  FirstResponder() = std::static_pointer_cast<UIResponder>(shared_from_this());
  return true;
}

bool UIResponder::resignFirstResponder() {
  // The slot is cleared only by its holder, so resigning a responder that is not first leaves the
  // current one in place.
  if (isFirstResponder()) FirstResponder().reset();
  return true;
}

bool UIResponder::isFirstResponder() const {
  return FirstResponder().lock().get() == this;
}

// The delegate is not set yet; initWithFrame does that, which leaves constructors of subclasses
// free to swap the layer.
UIView::UIView() : layer_(std::make_shared<CALayer>()) {}

UIView::~UIView() {
  // The layer is shared and can outlive the view, and it was given a plain `this` as delegate, so
  // the link has to be cut here.
  layer_->setDelegate(nullptr);
  for (const auto& subview : subviews_) subview->superview_.reset();
}

void UIView::ReplaceLayer(std::shared_ptr<CALayer> layer) {
  // Neither the delegate nor any state moves over from the old layer. Called before initWithFrame,
  // the new layer gets its delegate there.
  layer_ = std::move(layer);
}

void UIView::init() { initWithFrame(CGRectZero); }

void UIView::initWithFrame(CGRect frame) {
  // Set before the frame, so that the layer already has its delegate when its geometry first
  // changes.
  layer_->setDelegate(this);
  setFrame(frame);
}

std::shared_ptr<UIView> UIView::initWithCoder(
    const std::shared_ptr<NSCoder>& /*coder*/) {
  initWithFrame(CGRectZero);
  return shared_as<UIView>();
}

// Compares bounds sizes rather than frame sizes, because under a transform the two differ and
// subviews live in bounds coordinates. A pure move leaves the size equal and resizes nothing.
void UIView::setFrame(CGRect frame) {
  const CGSize old_size = bounds().size;
  layer_->setFrame(frame);
  if (!(old_size == bounds().size)) ResizeSubviews(old_size);
}

void UIView::setBounds(CGRect bounds) {
  const CGSize old_size = this->bounds().size;
  layer_->setBounds(bounds);
  // A change of the bounds origin alone, as in scrolling, does not touch the subviews' frames.
  if (!(old_size == this->bounds().size)) ResizeSubviews(old_size);
}

void UIView::setCenter(CGPoint center) { layer_->setPosition(center); }

void UIView::setTransform(CGAffineTransform transform) {
  layer_->setAffineTransform(transform);
}

// Runs after the layer has its new size, hence the old one as a parameter. Each subview's setFrame
// can call this again for its own children, so a resize travels down the tree.
void UIView::ResizeSubviews(CGSize old_size) {
  setNeedsLayout();
  const CGSize new_size = bounds().size;
  // Iterates over a copy because setFrame is virtual and an override may change the subview list.
  const std::vector<std::shared_ptr<UIView>> subviews = subviews_;
  for (const auto& subview : subviews) {
    const NSUInteger mask = subview->autoresizingMask();
    // Subviews with translation off are left to the constraint solver, so their masks must not
    // move them here.
    if (mask == UIViewAutoresizingNone ||
        !subview->translatesAutoresizingMaskIntoConstraints()) {
      continue;
    }
    CGRect frame = subview->frame();
    Autoresize(&frame.origin.x, &frame.size.width, old_size.width,
               new_size.width - old_size.width,
               mask & UIViewAutoresizingFlexibleLeftMargin,
               mask & UIViewAutoresizingFlexibleWidth,
               mask & UIViewAutoresizingFlexibleRightMargin);
    Autoresize(&frame.origin.y, &frame.size.height, old_size.height,
               new_size.height - old_size.height,
               mask & UIViewAutoresizingFlexibleTopMargin,
               mask & UIViewAutoresizingFlexibleHeight,
               mask & UIViewAutoresizingFlexibleBottomMargin);
    subview->setFrame(frame);
  }
}

std::shared_ptr<UIWindow> UIView::window() const {
  std::shared_ptr<const UIView> top =
      std::static_pointer_cast<const UIView>(shared_from_this());
  while (auto parent = top->superview()) top = parent;
  // Only the root can be the window: a tree whose root is another kind of view gives null, and a
  // root window gives itself.
  return std::dynamic_pointer_cast<UIWindow>(
      std::const_pointer_cast<UIView>(top));
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
  // For a view that is already a child this index is one too high after it is taken out;
  // insertSubview clamps it. With three children, 3 becomes 2, the end of the remaining two.
  insertSubview(view, static_cast<NSInteger>(subviews_.size()));
}

void UIView::MoveSubviewLayer(const std::shared_ptr<UIView>& view,
                              size_t index) {
  // The layer goes just below the layer of the subview that now follows it.
  size_t layer_index = layer_->sublayers().size();
  // Layer indices can differ from subview indices, since the layer may hold sublayers that belong
  // to no subview. With sublayers [X, A, B] and subviews [A, view, B], the follower B is at 2, so
  // the view's layer goes in at 2. `view` must already be in subviews_ at `index`, with its layer
  // taken out.
  if (index + 1 < subviews_.size()) {
    const auto& sublayers = layer_->sublayers();
    auto it = std::find(sublayers.begin(), sublayers.end(),
                        subviews_[index + 1]->layer());
    if (it != sublayers.end()) {
      layer_index = static_cast<size_t>(it - sublayers.begin());
    }
  }
  layer_->insertSublayer(view->layer(), layer_index);
}

void UIView::insertSubview(const std::shared_ptr<UIView>& subview,
                           NSInteger index) {
  if (!subview || subview.get() == this) return;
  // A copy: `subview` may refer to an entry of subviews_ that moves below.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::shared_ptr<UIView> view = subview;
  // A move within the same parent keeps the constraints and calls neither hook, whereas
  // removeFromSuperview drops constraints and calls willRemoveSubview.
  const bool moving = view->superview().get() == this;
  if (moving) {
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    view->layer()->removeFromSuperlayer();
  } else {
    view->removeFromSuperview();
  }
  // Clamped after the removal above, so the index counts positions in the list without the view:
  // moving A to 1 in [A, B, C] gives [B, A, C]. Negative values become 0.
  const size_t at = std::min(static_cast<size_t>(std::max<NSInteger>(0, index)),
                             subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<ptrdiff_t>(at), view);
  view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
  // Comes after the list insertion, because the layer's place is found from the subview that
  // follows.
  MoveSubviewLayer(view, at);
  setNeedsLayout();
  if (!moving) didAddSubview(view);
}

// Climbs from each of the constraint's items towards the root, looking for this view. A null item
// is skipped by the loop condition.
bool UIView::NamesViewOrDescendant(const NSLayoutConstraint& c) const {
  for (const std::shared_ptr<UIView>& item : {c.firstItem(), c.secondItem()}) {
    for (const UIView* v = item.get(); v; v = v->superview_.lock().get()) {
      if (v == this) return true;
    }
  }
  return false;
}

void UIView::removeFromSuperview() {
  std::shared_ptr<UIView> parent = superview();
  if (!parent) return;
  // The parent's list may hold the last other reference, so this one keeps the view alive until
  // the function ends.
  std::shared_ptr<UIView> self =
      std::static_pointer_cast<UIView>(shared_from_this());
  // Called while the tree is still whole, so an override sees the view attached and its
  // constraints present.
  parent->willRemoveSubview(self);
  // Constraints of the ancestors that tie this view or one of its
  // descendants to the tree go with it.
  for (std::shared_ptr<UIView> ancestor = parent; ancestor;
       ancestor = ancestor->superview()) {
    // The walk starts at the parent, so constraints held by this view itself stay and travel with
    // it. If the parent ties A to B and B to C, removing A drops only the first.
    auto& constraints = ancestor->constraints_;
    const size_t before = constraints.size();
    constraints.erase(
        std::remove_if(constraints.begin(), constraints.end(),
                       [this](const std::shared_ptr<NSLayoutConstraint>& c) {
                         return NamesViewOrDescendant(*c);
                       }),
        constraints.end());
    if (constraints.size() != before) ancestor->setNeedsLayout();
  }
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self),
                 siblings.end());
  layer_->removeFromSuperlayer();
  superview_.reset();
  parent->setNeedsLayout();
}

// Changes only the order: no hook runs and no layout is requested. A view that is not a direct
// subview is ignored.
void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& subview) {
  auto it = std::find(subviews_.begin(), subviews_.end(), subview);
  if (it == subviews_.end()) return;
  // A copy: `subview` may refer to the entry erased below.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::shared_ptr<UIView> view = subview;
  subviews_.erase(it);
  subviews_.push_back(view);
  // Relies on addSublayer moving a layer that is already a sublayer to the end, to match the list.
  layer_->addSublayer(view->layer());
}

void UIView::didAddSubview(const std::shared_ptr<UIView>& /*subview*/) {}
void UIView::willRemoveSubview(const std::shared_ptr<UIView>& /*subview*/) {}

bool UIView::isDescendantOfView(const std::shared_ptr<UIView>& view) const {
  if (!view) return false;
  // Starts at this view, so a view counts as its own descendant.
  for (const UIView* v = this; v != nullptr; v = v->superview().get()) {
    if (v == view.get()) return true;
  }
  return false;
}

void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

void UIView::setAlpha(CGFloat alpha) {
  layer_->setOpacity(static_cast<float>(alpha));
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) {
  layer_->setBackgroundColor(std::move(color));
}

std::shared_ptr<UIColor> UIView::tintColor() const {
  for (const UIView* v = this; v != nullptr; v = v->superview().get()) {
    if (v->tint_color_) return v->tint_color_;
  }
  return UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
}

void UIView::setTintColor(std::shared_ptr<UIColor> color) {
  // A null colour makes the view inherit from its superviews again.
  tint_color_ = std::move(color);
  setNeedsDisplay();
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
  translates_autoresizing_ = translates;
  // The superview's layout pass is the one that places this view, so that is the one to mark.
  if (auto parent = superview()) parent->setNeedsLayout();
}

void UIView::setNeedsLayout() { layer_->setNeedsLayout(); }

void UIView::layoutIfNeeded() { layer_->layoutIfNeeded(); }

// An override that does not call the base leaves the constrained subviews unplaced by the solver.
void UIView::layoutSubviews() { SolveConstraintsForSubviews(this); }

// The layer calls this during its layout pass. The controller is told first, so changes it makes
// are in place when layoutSubviews runs.
void UIView::layoutSublayersOfLayer(CALayer* /*layer*/) {
  std::shared_ptr<UIViewController> controller = viewController();
  if (controller) controller->viewWillLayoutSubviews();
  layoutSubviews();
}

// Ignores the proposed size and returns the current one, so sizeToFit leaves an untransformed
// view's size as it is unless a subclass overrides this.
CGSize UIView::sizeThatFits(CGSize /*size*/) const { return bounds().size; }

void UIView::sizeToFit() {
  const CGRect frame = this->frame();
  setFrame({frame.origin, sizeThatFits(bounds().size)});
}

CGSize UIView::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
}

void UIView::addConstraint(
    const std::shared_ptr<NSLayoutConstraint>& constraint) {
  if (!constraint) return;
  constraint->owner_ = std::static_pointer_cast<UIView>(shared_from_this());
  constraints_.push_back(constraint);
  setNeedsLayout();
  // The superview's pass also reads the constraints held by its subviews, so a constraint added
  // here can change this view's own placement.
  if (auto parent = superview()) parent->setNeedsLayout();
}

void UIView::addConstraints(
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
  for (const auto& constraint : constraints) addConstraint(constraint);
}

void UIView::drawRect(CGRect /*rect*/) {}

void UIView::drawLayerInContext(CALayer* /*layer*/, CGContextRef context) {
  // Makes `context` the current one for drawRect, which takes no context argument. The pop must
  // match, or later drawing would land in this layer's context.
  UIGraphicsPushContext(context);
  drawRect(bounds());
  UIGraphicsPopContext();
}

bool UIView::pointInside(CGPoint point, const UIEvent* /*event*/) const {
  return CGRectContainsPoint(bounds(), point);
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, const UIEvent* event) {
  // Failing here rules out the whole subtree, so a descendant that sticks out of this view's
  // bounds cannot be hit in that part.
  if (isHidden() || !user_interaction_ || alpha() < 0.01 ||
      !pointInside(point, event)) {
    return nullptr;
  }
  const std::vector<std::shared_ptr<UIView>> subviews = subviews_;
  // Subviews are stored back to front, so the reverse order asks the frontmost first. The copy
  // keeps the iteration valid if an overridden hitTest edits the tree.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    const CGPoint local = (*it)->layer()->ConvertFromSuperlayer(point);
    if (std::shared_ptr<UIView> hit = (*it)->hitTest(local, event)) return hit;
  }
  return std::static_pointer_cast<UIView>(shared_from_this());
}

CGPoint UIView::ConvertPointToScreen(CGPoint point) const {
  // The root is included, because its superlayer space is the screen. With zero bounds origins,
  // (5, 5) in a view at (10, 20) inside a window at (0, 100) becomes (15, 25), then (15, 125).
  for (const UIView* v = this; v != nullptr; v = v->superview().get()) {
    point = v->layer()->ConvertToSuperlayer(point);
  }
  return point;
}

CGPoint UIView::ConvertPointFromScreen(CGPoint point) const {
  std::vector<const UIView*> chain;
  for (const UIView* v = this; v != nullptr; v = v->superview().get()) {
    chain.push_back(v);
  }
  // Goes from the root down, since each step expects a point in the coordinates of the layer
  // above; the chain was collected in the opposite order.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    point = (*it)->layer()->ConvertFromSuperlayer(point);
  }
  return point;
}

namespace {

// Returns the view whose coordinates a null target stands for: the root of
// `view`'s tree (its window when it has one).
const UIView* RootOf(const UIView* view) {
  while (auto parent = view->superview()) view = parent.get();
  // A plain pointer that owns nothing: the root must be held elsewhere while the caller uses it.
  return view;
}

// Maps the four corners and returns the box around them, so a rotated rectangle grows: a 10 by 10
// square turned by 45 degrees gives about 14.1 by 14.1.
CGRect ConvertRect(CGRect rect, const std::function<CGPoint(CGPoint)>& map) {
  // A null rectangle has no usable corners, so it passes through unchanged.
  if (CGRectIsNull(rect)) return rect;
  rect = CGRectStandardize(rect);
  const CGPoint corners[] = {map(rect.origin),
                             map({CGRectGetMaxX(rect), rect.origin.y}),
                             map({rect.origin.x, CGRectGetMaxY(rect)}),
                             map({CGRectGetMaxX(rect), CGRectGetMaxY(rect)})};
  // Starts from a mapped corner, not a zero rectangle, which would pull the point (0, 0) into the
  // result.
  CGRect result = {corners[0], {0, 0}};
  for (const CGPoint& corner : corners) {
    result = CGRectUnion(result, {corner, {0, 0}});
  }
  return result;
}

}  // namespace

CGPoint UIView::convertPointToView(CGPoint point,
                                   const std::shared_ptr<UIView>& view) const {
  const UIView* target = view ? view.get() : RootOf(this);
  // Both sides meet in screen space, so the two views need no common ancestor.
  const CGPoint screen = ConvertPointToScreen(point);
  if (!view) {
    // The root's own coordinates: undo only the root's step to the screen.
    return target->layer()->ConvertFromSuperlayer(screen);
  }
  return target->ConvertPointFromScreen(screen);
}

CGPoint UIView::convertPointFromView(
    CGPoint point, const std::shared_ptr<UIView>& view) const {
  const UIView* source = view ? view.get() : RootOf(this);
  // With a null view the point is already in the root's coordinates, so a single step takes it to
  // the screen.
  const CGPoint screen = view ? source->ConvertPointToScreen(point)
                              : source->layer()->ConvertToSuperlayer(point);
  return ConvertPointFromScreen(screen);
}

CGRect UIView::convertRectToView(CGRect rect,
                                 const std::shared_ptr<UIView>& view) const {
  return ConvertRect(rect,
                     [&](CGPoint p) { return convertPointToView(p, view); });
}

CGRect UIView::convertRectFromView(CGRect rect,
                                   const std::shared_ptr<UIView>& view) const {
  return ConvertRect(rect,
                     [&](CGPoint p) { return convertPointFromView(p, view); });
}

CGRect UIView::convertRectToCoordinateSpace(
    CGRect rect, const std::shared_ptr<UICoordinateSpace>& space) const {
  if (!space) return rect;
  return ConvertRect(rect, [&](CGPoint p) {
    return space->ConvertPointFromScreen(ConvertPointToScreen(p));
  });
}

void UIView::animateWithDuration(NSTimeInterval duration,
                                 const std::function<void()>& animations) {
  // Options of 0 select the ease-in-ease-out curve and start from the old model values.
  animateWithDuration(duration, 0, 0, animations, nullptr);
}

void UIView::animateWithDuration(NSTimeInterval duration,
                                 const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
  animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDuration(NSTimeInterval duration, NSTimeInterval delay,
                                 UIViewAnimationOptions options,
                                 const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
  ViewAnimationBlock block;
  // The changes made by `animations` are recorded into this local block, so it must be popped
  // before it goes out of scope.
  PushViewAnimationBlock(&block);
  if (animations) animations();
  PopViewAnimationBlock();
  std::shared_ptr<CompletionGroup> transaction = OpenTransactionGroup();
  std::shared_ptr<CAMediaTimingFunction> timing =
      transaction && transaction->timing() ? transaction->timing()
                                           : TimingForOptions(options);
  auto group = std::make_shared<CompletionGroup>(std::move(completion));
  if (duration > 0) {
    const bool from_current =
        (options & UIViewAnimationOptionBeginFromCurrentState) != 0;
    // Taken once, so all the delayed animations of the block start at the same moment.
    const NSTimeInterval begin = CACurrentMediaTime() + delay;
    for (const ViewAnimationChange& change : block.changes) {
      std::shared_ptr<CALayer> layer = change.layer.lock();
      // The block holds layers weakly; one that has been destroyed since its change is skipped.
      if (!layer) continue;
      // Read after the block has run, so a property set several times animates straight to its
      // last value.
      id new_value = layer->valueForKeyPath(change.key_path);
      // If opacity is on its way from 0 to 1, shows 0.4 and is now set to 0, the start is 0.4 with
      // the begin-from-current option and 1 without it.
      id from = from_current ? change.presentation_value : change.old_value;
      if (ValuesEqual(from, new_value)) continue;
      auto animation = CABasicAnimation::animationWithKeyPath(change.key_path);
      animation->setFromValue(from);
      animation->setToValue(new_value);
      animation->setDuration(duration);
      // A begin time of 0 means the animation starts when it is added.
      animation->setBeginTime(delay > 0 ? begin : 0);
      animation->setTimingFunction(timing);
      // The layer already holds the new value, so without the backwards fill it would show that
      // during the delay and then jump back to `from`.
      if (delay > 0) animation->setFillMode(kCAFillModeBackwards);
      // The animation joins this block's group, not an open transaction.
      PushTransactionGroup(group);
      // Using the key path as the key makes a new animation replace a running one of the same
      // property.
      layer->addAnimation(animation, change.key_path);
      PopTransactionGroup();
    }
  }
  // Committed after the animations have joined, and also when there are none, so the completion
  // still runs for a zero duration or an unchanged block.
  group->Commit();
}
