// A view that plays a short frame animation from one sprite-sheet image:
// square frames stacked top to bottom, each as wide as the sheet. A sublayer
// shows the sheet, and a discrete keyframe animation of its contents
// rectangle steps from frame to frame at a fixed frame rate, once, several
// times or for ever. With a tint colour set, every pixel of the sheet takes
// that colour and keeps its alpha.
//
//   auto spinner = Alloc<ZNTSpritedAnimationView>();
//   spinner->initWithSpriteSheetImage(sheet);  // 100 x 1000: ten frames
//   spinner->setFrame(CGRectMake(0, 0, 48, 48));
//   spinner->setAnimationRepeatCount(0);       // for ever
//   spinner->startAnimatingWithCompletion(nullptr);
//
// The view is transparent and ignores touches.
//
// Thread safety: main thread only, like every view.
#ifndef WIDGETS_SPRITED_ANIMATION_VIEW_H_
#define WIDGETS_SPRITED_ANIMATION_VIEW_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/uikit/ca_layer.h"
#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit/ui_view.h"

class ZNTSpritedAnimationView : public UIView {
 public:
  // The designated initialiser: a zero frame, clear and not opaque, no user
  // interaction, 60 frames per second, played once; then
  // setSpriteSheetImage(image). `image` may be null.
  void initWithSpriteSheetImage(const std::shared_ptr<UIImage>& image);
  // initWithSpriteSheetImage(null), then the frame.
  void initWithFrame(CGRect frame) override;
  // Unsupported: the view is made in code only. Reports "initWithCoder:"
  // as an unrecognised selector and returns null.
  std::shared_ptr<UIView> initWithCoder(
      const std::shared_ptr<NSCoder>& coder) override;

  // The colour that replaces the sheet's colours, or null. Unlike
  // UIView::tintColor, it is this view's own and never inherited.
  const std::shared_ptr<UIColor>& tintColor() const { return tint_color_; }
  // Stores `color` and recolours the stored sheet with it, which shows the
  // first frame and stops the animation. Nothing iff `color` is the object
  // already set. Null keeps the sheet as last tinted: the original colours
  // come back only with a new image.
  void setTintColor(std::shared_ptr<UIColor> color) override;

  // The sheet as shown (already tinted when a tint is set), or null.
  const std::shared_ptr<UIImage>& spriteSheetImage() const {
    return sprite_sheet_image_;
  }
  // Counts the frames of `image` (floor of height / width; 0 for a sheet
  // wider than high or without width), stores it tinted and shows its first
  // frame with the animation stopped. Null only clears the stored image;
  // the sprite layer keeps what it shows.
  void setSpriteSheetImage(const std::shared_ptr<UIImage>& image);

  // Frames per second; 60 at start.
  int32_t frameRate() const { return frame_rate_; }
  void setFrameRate(int32_t rate) { frame_rate_ = rate; }
  // How often the sequence plays; 0 plays for ever; 1 at start. Read when
  // the animation starts.
  int32_t animationRepeatCount() const { return animation_repeat_count_; }
  void setAnimationRepeatCount(int32_t count) {
    animation_repeat_count_ = count;
  }
  // True iff the sprite animation is installed on the sprite layer, under
  // the key "spriteAnimate". A
  // sequence played once stays installed on its last frame until stop() or
  // a new image or tint.
  bool isAnimating() const;

  // Frames in the sheet; 0 before the first image.
  int32_t numberOfFrames() const { return number_of_frames_; }
  // The share of the sheet's height one frame takes, 1 / numberOfFrames
  // (single precision); 1.0 before the first image.
  float singleFrameWidthInPercent() const {
    return single_frame_width_in_percent_;
  }
  // The sublayer that shows the sheet.
  const std::shared_ptr<CALayer>& spriteLayer() const { return sprite_layer_; }

  // Returns `image` recoloured with the tint: the same size at the main
  // screen's scale, each pixel the tint's colour with its own alpha. Returns
  // `image` itself when no tint is set, null for a null image.
  std::shared_ptr<UIImage> colorizedSpriteSheet(
      const std::shared_ptr<UIImage>& image) const;
  // Shows the stored sheet's first frame on the sprite layer, sized to the
  // sheet's width, and removes every animation from the layer.
  void updateSpriteAnimationLayer();
  // Centres the sprite layer and gives it the view's bounds.
  void layoutSubviews() override;

  // Plays the frames from the first, each for 1 / frameRate seconds,
  // animationRepeatCount times, replacing a running sequence. `completion`
  // (may be null) runs on the main run loop once the sequence has ended or
  // been removed.
  void startAnimatingWithCompletion(std::function<void()> completion);
  // Removes the sprite animation; the layer shows its own contents
  // rectangle again.
  void stop();
  // Shows the first frame.
  void seekToBeginning();
  // Shows the last frame.
  void seekToEnd();

 private:
  std::shared_ptr<UIColor> tint_color_;
  std::shared_ptr<UIImage> sprite_sheet_image_;
  int32_t frame_rate_ = 60;
  int32_t animation_repeat_count_ = 1;
  int32_t number_of_frames_ = 0;
  float single_frame_width_in_percent_ = 1.0f;
  std::shared_ptr<CALayer> sprite_layer_;
};

#endif  // WIDGETS_SPRITED_ANIMATION_VIEW_H_
