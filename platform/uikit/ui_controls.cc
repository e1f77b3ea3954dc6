/*
 * Implements the stock views on two paths, measuring and drawing. Sizing methods and drawRect
 * build the same kind of TextStyle and hand it to MeasureText and DrawText, so a view asks for the
 * room its text takes. Setters store a value and request a redraw; those that change a text or
 * title also ask the superview to lay out again. Controls add a state mask, which buttons use to
 * look up what they show, and a list of registrations that events are sent through.
 */
#include "platform/uikit/ui_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/uikit/cg_context.h"
#include "platform/uikit/run_loop.h"

namespace {

// Lies far above the width at which the text code stops wrapping, so passing it as a width means a
// line breaks only where the text itself does.
constexpr CGFloat kUnlimited = std::numeric_limits<CGFloat>::max();

// Draws `image` into `rect` of the current context, recoloured with `tint`
// (keeping its alpha) when a tint is given.
void DrawImage(const std::shared_ptr<UIImage>& image, CGRect rect,
               const std::shared_ptr<UIColor>& tint) {
  CGContextRef context = UIGraphicsGetCurrentContext();
  if (!image || context == nullptr) return;
  if (!tint) {
    image->drawInRect(rect);
    return;
  }
  cairo_t* cr = context->cairo();
  // The group gives the image an empty surface of its own. Source-in keeps the fill only where the
  // destination already has alpha, so drawn straight onto the context it would also tint whatever
  // lay behind the image. With an opaque tint, an image pixel of alpha 0.5 becomes the tint at
  // 0.5, and a clear pixel stays clear.
  cairo_push_group(cr);
  image->drawInRect(rect);
  CGContextSaveGState(context);
  CGContextSetBlendMode(context, kCGBlendModeSourceIn);
  CGContextSetFillColorWithColor(context, tint);
  CGContextFillRect(context, rect);
  // Restored before the group is popped, because Cairo needs saves and restores to balance within
  // a group; it also keeps source-in from applying to the final paint.
  CGContextRestoreGState(context);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

}  // namespace

void UILabel::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setBackgroundColor(nullptr);
  setOpaque(false);
  setUserInteractionEnabled(false);
}

std::string UILabel::text() const {
  return attributed_text_ ? attributed_text_->string() : std::string();
}

void UILabel::setText(const std::string& text) {
  setAttributedText(NSAttributedString::attributedStringWithString(text));
}

void UILabel::setAttributedText(std::shared_ptr<NSAttributedString> text) {
  attributed_text_ = std::move(text);
  setNeedsDisplay();
  if (auto parent = superview()) parent->setNeedsLayout();
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
  // Null selects the default font, so font_ is never null and Style() can pass it on unchecked.
  font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
  setNeedsDisplay();
}

void UILabel::setTextColor(std::shared_ptr<UIColor> color) {
  text_color_ = color ? std::move(color) : UIColor::blackColor();
  setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void UILabel::setNumberOfLines(NSInteger lines) {
  number_of_lines_ = lines;
  setNeedsDisplay();
}

TextStyle UILabel::Style() const {
  return {font_, text_color_, alignment_, number_of_lines_,
          NSLineBreakByTruncatingTail};
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  if (!attributed_text_) return {0, 0};
  // A one-line label ignores the offered width, so the result may be wider than `size`.
  const CGFloat width = number_of_lines_ == 1 ? kUnlimited : size.width;
  CGSize fitted = MeasureText(*attributed_text_, Style(), width);
  // A height of zero or less sets no bound: text 40 high gives 30 for an offered height of 30, but
  // 40 for 0.
  if (size.height > 0) fitted.height = std::min(fitted.height, size.height);
  return fitted;
}

CGSize UILabel::intrinsicContentSize() const {
  return sizeThatFits({kUnlimited, kUnlimited});
}

void UILabel::drawRect(CGRect rect) {
  if (!attributed_text_) return;
  const CGFloat height =
      MeasureText(*attributed_text_, Style(), rect.size.width).height;
  // Centres the text vertically: 20 points of text in a height of 40 start 10 below the top. Text
  // taller than the rectangle starts at its top edge instead of above it.
  const CGFloat top =
      rect.origin.y + std::max<CGFloat>(0, (rect.size.height - height) / 2);
  DrawText(UIGraphicsGetCurrentContext(),
           CGRectMake(rect.origin.x, top, rect.size.width,
                      std::min(height, rect.size.height)),
           *attributed_text_, Style());
}

void UIImageView::initWithImage(std::shared_ptr<UIImage> image) {
  // The size is read first because `image` is moved from below.
  const CGSize size = image ? image->size() : CGSizeZero;
  initWithFrame({{0, 0}, size});
  setUserInteractionEnabled(false);
  setImage(std::move(image));
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

bool UIImageView::isAnimating() const {
  return image_ && !image_->images().empty();
}

std::shared_ptr<UIImage> UIImageView::CurrentFrame() const {
  if (!isAnimating()) return image_;
  const auto& frames = image_->images();
  // Without a duration of its own an animation runs at 30 frames a second, so 15 frames take 0.5
  // s. This also keeps the divisor below above zero.
  const double duration = image_->duration() > 0
                              ? image_->duration()
                              : static_cast<double>(frames.size()) / 30;
  // The phase comes from the shared clock and not from a start time, so views showing the same
  // image stay in step. With 10 frames over 2 s, time 7.5 gives remainder 1.5, phase 0.75 and
  // frame 7. The min below guards the last index against rounding.
  const double phase = std::fmod(CACurrentMediaTime(), duration) / duration;
  const size_t index =
      std::min(frames.size() - 1,
               static_cast<size_t>(phase * static_cast<double>(frames.size())));
  return frames[index];
}

CGSize UIImageView::sizeThatFits(CGSize /*size*/) const {
  return image_ ? image_->size() : CGSizeZero;
}

CGSize UIImageView::intrinsicContentSize() const {
  return image_ ? image_->size()
                : CGSize{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
}

void UIImageView::drawRect(CGRect rect) {
  std::shared_ptr<UIImage> frame = CurrentFrame();
  if (!frame) return;
  // Only template images are tinted here, whereas a button tints every image that is not
  // always-original.
  DrawImage(frame, rect,
            frame->renderingMode() == UIImageRenderingModeAlwaysTemplate
                ? tintColor()
                : nullptr);
}

void UIControl::AddAction(const std::shared_ptr<NSObject>& target,
                          Action action, UIControlEvents events) {
  if (!action) return;
  // Whether a target was given is stored separately, since an expired weak pointer looks the same
  // as one that was never set. Registering the same action twice sends it twice.
  registrations_.push_back(
      {target, target != nullptr, std::move(action), events});
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
  // The strong reference keeps the control alive while actions run. The control must already be
  // owned by a shared_ptr.
  const id sender = shared_from_this();
  // Iterates over a copy, so an action may register more actions without invalidating the loop;
  // those first run on the next send.
  const std::vector<Registration> registrations = registrations_;
  for (const Registration& r : registrations) {
    // Masks match on any shared bit: a registration for 1 | 64 runs on 64 and is skipped on 4096.
    // It runs once even if several bits match.
    if ((r.events & events) == 0) continue;
    std::shared_ptr<NSObject> target = r.target.lock();
    if (target || !r.has_target) r.action(target.get(), sender);
  }
}

void UIControl::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
}

UIControlState UIControl::state() const {
  // States combine, so highlighted and selected together give 1 | 4 = 5.
  return (highlighted_ ? UIControlStateHighlighted : 0) |
         (enabled_ ? 0 : UIControlStateDisabled) |
         (selected_ ? UIControlStateSelected : 0);
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
  auto button = Alloc<UIButton>();
  button->type_ = type;
  button->initWithFrame(CGRectZero);
  return button;
}

void UIButton::initWithFrame(CGRect frame) {
  UIControl::initWithFrame(frame);
  setOpaque(false);
  // Must exist before the button is measured or drawn, as both read the font from it. The title
  // itself is drawn by drawRect.
  title_label_ = New<UILabel>();
  title_label_->setFont(UIFont::systemFontOfSize(15));
  title_label_->setTextAlignment(NSTextAlignmentCenter);
}

template <typename T>
T UIButton::ForState(const std::map<UIControlState, T>& values,
                     UIControlState state) {
  // Only an exact match counts. For state 5 with values under 0 and 4, the result is the one under
  // 0, not the selected one. A stored null or empty value is a match too and hides the normal
  // state's.
  auto it = values.find(state);
  if (it != values.end()) return it->second;
  it = values.find(UIControlStateNormal);
  return it == values.end() ? T() : it->second;
}

void UIButton::setTitle(const std::string& title, UIControlState state) {
  titles_[state] = title;
  setNeedsDisplay();
  if (auto parent = superview()) parent->setNeedsLayout();
}

std::string UIButton::titleForState(UIControlState state) const {
  return ForState(titles_, state);
}

void UIButton::setTitleColor(std::shared_ptr<UIColor> color,
                             UIControlState state) {
  title_colors_[state] = std::move(color);
  setNeedsDisplay();
}

std::shared_ptr<UIColor> UIButton::titleColorForState(
    UIControlState state) const {
  std::shared_ptr<UIColor> color = ForState(title_colors_, state);
  if (color) return color;
  return type_ == UIButtonTypeSystem ? tintColor() : UIColor::whiteColor();
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) {
  images_[state] = std::move(image);
  setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const {
  return ForState(images_, state);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image,
                                  UIControlState state) {
  backgrounds_[state] = std::move(image);
  setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(
    UIControlState state) const {
  return ForState(backgrounds_, state);
}

CGSize UIButton::sizeThatFits(CGSize /*size*/) const {
  CGSize content = CGSizeZero;
  const std::string title = currentTitle();
  if (!title.empty()) {
    // Measured as one unwrapped line; the colour may be null because it does not affect the size.
    // A 60x18 title beside a 20x24 image gives 80x24, a 50x44 background raises that to 80x44, and
    // insets of 10 left and right make it 100x44.
    content =
        MeasureText(*NSAttributedString::attributedStringWithString(title),
                    {title_label_->font(), nullptr, NSTextAlignmentLeft, 1,
                     NSLineBreakByTruncatingMiddle},
                    0);
  }
  if (std::shared_ptr<UIImage> image = imageForState(state())) {
    content.width += image->size().width;
    content.height = std::max(content.height, image->size().height);
  }
  if (std::shared_ptr<UIImage> background = backgroundImageForState(state())) {
    content.width = std::max(content.width, background->size().width);
    content.height = std::max(content.height, background->size().height);
  }
  return {content.width + content_insets_.left + content_insets_.right,
          content.height + content_insets_.top + content_insets_.bottom};
}

CGSize UIButton::intrinsicContentSize() const {
  return sizeThatFits(CGSizeZero);
}

void UIButton::drawRect(CGRect rect) {
  // Read once so that background, title, colour and image all belong to the same state.
  const UIControlState now = state();
  if (std::shared_ptr<UIImage> background = backgroundImageForState(now)) {
    background->drawInRect(rect);
  }
  const CGRect content = UIEdgeInsetsInsetRect(rect, content_insets_);
  const std::string title = titleForState(now);
  // A title too wide for the button loses its middle, as the platform's
  // button titles do.
  const TextStyle style = {title_label_->font(), titleColorForState(now),
                           NSTextAlignmentLeft, 1,
                           NSLineBreakByTruncatingMiddle};
  auto text = NSAttributedString::attributedStringWithString(title);
  std::shared_ptr<UIImage> image = imageForState(now);
  const CGSize image_size = image ? image->size() : CGSizeZero;
  CGSize title_size = title.empty() ? CGSizeZero : MeasureText(*text, style, 0);
  // The image keeps its full width and the title gets what remains: in 100 points, a 30 wide image
  // leaves 70 for a 90 wide title, which is then cut in the middle.
  title_size.width =
      std::min(title_size.width,
               std::max<CGFloat>(0, content.size.width - image_size.width));
  const CGFloat total = title_size.width + image_size.width;
  // Centres image and title as one block, with no gap between them. The title's rectangle is
  // already placed, which is why its style aligns left.
  CGFloat x = CGRectGetMidX(content) - total / 2;
  if (image) {
    const CGRect image_rect = {
        {x, CGRectGetMidY(content) - image_size.height / 2}, image_size};
    DrawImage(image, image_rect,
              image->renderingMode() == UIImageRenderingModeAlwaysOriginal
                  ? nullptr
                  : tintColor());
    x += image_size.width;
  }
  if (!title.empty()) {
    DrawText(UIGraphicsGetCurrentContext(),
             {{x, CGRectGetMidY(content) - title_size.height / 2}, title_size},
             *text, style);
  }
}

void UIScrollView::setContentOffset(CGPoint offset) {
  // Changes only the origin and keeps the size. The offset is not limited to the content size.
  CGRect bounds = this->bounds();
  bounds.origin = offset;
  setBounds(bounds);
}

void UIScrollView::setContentOffset(CGPoint offset, bool /*animated*/) {
  setContentOffset(offset);
}
