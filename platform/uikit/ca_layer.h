// Layers: the tree that holds geometry, appearance and animations, and that
// renders into a drawing context. Every view has one; plain layers and shape
// layers can be added to it.
//
// Geometry: a layer's `position` (in its superlayer's coordinates) is where
// its anchor point (a share of its bounds, (0.5, 0.5) by default) sits; its
// `transform` turns about that point. `frame` is derived from the three.
//
// Layers of this toolkit have no implicit animations: a property set outside
// a view animation block takes effect at once.
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_CA_LAYER_H_
#define PLATFORM_UIKIT_CA_LAYER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ca_animation.h"
#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/cg_path.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/ui_color.h"

class CGContext;
using CGContextRef = CGContext*;
struct AnimationRecord;

// A 4x4 transform; the toolkit uses only its affine part (m11, m12, m21,
// m22, m41, m42).
struct CATransform3D {
  CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;
};
extern const CATransform3D CATransform3DIdentity;
CATransform3D CATransform3DMakeAffineTransform(CGAffineTransform t);
CGAffineTransform CATransform3DGetAffineTransform(CATransform3D t);

// What a layer asks the object that owns it (a view).
class CALayerDelegate {
 public:
  virtual ~CALayerDelegate() = default;
  // Draws the owner's content into `context`, in the layer's coordinates.
  virtual void drawLayerInContext(CALayer* layer, CGContextRef context) = 0;
  // Lays out the owner's content; called by CALayer::layoutSublayers.
  virtual void layoutSublayersOfLayer(CALayer* layer) = 0;
  // Returns true iff changes of the layer's properties may be animated by an
  // open view animation block.
  virtual bool AnimatesLayerChanges() const = 0;
};

class CALayer : public NSObject {
 public:
  CALayer();
  ~CALayer() override;  // Reports running animations as not finished.

  static std::shared_ptr<CALayer> layer();

  // Geometry.
  CGRect bounds() const { return bounds_; }
  virtual void setBounds(CGRect bounds);
  CGPoint position() const { return position_; }
  virtual void setPosition(CGPoint position);
  CGPoint anchorPoint() const { return anchor_point_; }
  void setAnchorPoint(CGPoint anchor) { anchor_point_ = anchor; }
  CATransform3D transform() const { return transform_; }
  virtual void setTransform(CATransform3D transform);
  CGAffineTransform affineTransform() const;
  void setAffineTransform(CGAffineTransform transform);
  CGRect frame() const;
  virtual void setFrame(CGRect frame);

  // Appearance.
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  float opacity() const { return opacity_; }
  virtual void setOpacity(float opacity);
  // True: the content, the sublayers and the shadow are clipped to the
  // (rounded) bounds.
  bool masksToBounds() const { return masks_to_bounds_; }
  void setMasksToBounds(bool masks) { masks_to_bounds_ = masks; }
  const CGColorRef& backgroundColor() const { return background_color_; }
  virtual void setBackgroundColor(CGColorRef color);
  CGFloat cornerRadius() const { return corner_radius_; }
  virtual void setCornerRadius(CGFloat radius) { corner_radius_ = radius; }
  // An image (UIImage) drawn over the bounds, or null.
  const id& contents() const { return contents_; }
  void setContents(id contents) { contents_ = std::move(contents); }
  // The part of the contents shown, in unit coordinates; (0, 0, 1, 1).
  CGRect contentsRect() const { return contents_rect_; }
  virtual void setContentsRect(CGRect rect) { contents_rect_ = rect; }
  const std::shared_ptr<CALayer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<CALayer> mask) { mask_ = std::move(mask); }

  // Shadow: drawn from shadowPath when set, else from the rounded bounds of a
  // layer with a background or contents.
  const CGColorRef& shadowColor() const { return shadow_color_; }
  virtual void setShadowColor(CGColorRef color);
  float shadowOpacity() const { return shadow_opacity_; }
  virtual void setShadowOpacity(float opacity) { shadow_opacity_ = opacity; }
  CGSize shadowOffset() const { return shadow_offset_; }
  virtual void setShadowOffset(CGSize offset) { shadow_offset_ = offset; }
  CGFloat shadowRadius() const { return shadow_radius_; }
  virtual void setShadowRadius(CGFloat radius) { shadow_radius_ = radius; }
  const CGPathRef& shadowPath() const { return shadow_path_; }
  virtual void setShadowPath(CGPathRef path) { shadow_path_ = std::move(path); }
  bool shouldRasterize() const { return should_rasterize_; }
  virtual void setShouldRasterize(bool rasterize) {
    should_rasterize_ = rasterize;
  }

  // Tree.
  std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
  const std::vector<std::shared_ptr<CALayer>>& sublayers() const {
    return sublayers_;
  }
  void addSublayer(const std::shared_ptr<CALayer>& layer);
  void insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index);
  void removeFromSuperlayer();
  CALayerDelegate* delegate() const { return delegate_; }
  // `delegate` is not owned; it must outlive the layer or clear itself.
  void setDelegate(CALayerDelegate* delegate) { delegate_ = delegate; }

  // Converts between this layer's coordinates and its superlayer's.
  CGPoint ConvertToSuperlayer(CGPoint point) const;
  CGPoint ConvertFromSuperlayer(CGPoint point) const;
  // Returns the transform from this layer's coordinates to its superlayer's.
  CGAffineTransform TransformToSuperlayer() const;

  // Layout.
  void setNeedsLayout() { needs_layout_ = true; }
  bool needsLayout() const { return needs_layout_; }
  // Lays out this layer when it needs it, then its sublayers.
  void layoutIfNeeded();
  // Lays out the sublayers; the base asks the delegate.
  virtual void layoutSublayers();
  void setNeedsDisplay() { needs_display_ = true; }
  bool needsDisplay() const { return needs_display_; }

  // Drawing. renderInContext draws the layer and its sublayers in the
  // layer's coordinates (model values, not animated ones).
  virtual void renderInContext(CGContextRef context);
  // Draws the layer's own content; the base asks the delegate.
  virtual void drawInContext(CGContextRef context);

  // Animations.
  void addAnimation(const std::shared_ptr<CAAnimation>& animation,
                    const std::string& key);
  // Returns the animation under `key`, or null.
  std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  // Returns the keys of the animations added with a key, oldest first.
  std::vector<std::string> animationKeys() const;
  // Returns a copy of this layer (without sublayers) showing the animated
  // values at the run loop's present time.
  std::shared_ptr<CALayer> presentationLayer() const;

  // Reads and writes a property by key path: "bounds", "position",
  // "opacity", "transform", "transform.translation.x",
  // "transform.translation.y", "backgroundColor", "cornerRadius",
  // "contentsRect", "shadowOffset", "shadowRadius", "shadowOpacity",
  // "shadowColor", "hidden". Other paths read as null and write nothing.
  id valueForKeyPath(const std::string& key_path) const;
  void setValueForKeyPath(const id& value, const std::string& key_path);

 protected:
  // Returns a new, empty layer of this layer's class (for presentation
  // copies), and copies this layer's own properties (not sublayers) to it.
  virtual std::shared_ptr<CALayer> NewLayerOfSameClass() const;
  virtual void CopyPropertiesTo(CALayer* other) const;
  // Draws the background and contents of this layer.
  void RenderOwnAppearance(CGContextRef context);
  // Reports a model change for an open view animation block.
  void WillChange(const std::string& key_path);

 private:
  friend struct AnimationEngine;
  // Draws the shadow, the layer's own appearance and the sublayers, all
  // clipped to the bounds when the layer masks to them.
  void RenderShadowContentAndSublayers(CGContextRef context);
  void RenderShadow(CGContextRef context) const;
  // Returns true iff every number of the layer's geometry is finite and its
  // transform to the superlayer can be inverted; a layer without drawable
  // geometry draws nothing, sublayers included.
  bool HasDrawableGeometry() const;
  void StopRecord(std::shared_ptr<AnimationRecord> record, bool finished);

  CGRect bounds_ = CGRectZero;
  CGPoint position_ = CGPointZero;
  CGPoint anchor_point_ = {0.5, 0.5};
  CATransform3D transform_ = CATransform3DIdentity;
  bool hidden_ = false;
  float opacity_ = 1;
  bool masks_to_bounds_ = false;
  CGColorRef background_color_;
  CGFloat corner_radius_ = 0;
  id contents_;
  CGRect contents_rect_ = {{0, 0}, {1, 1}};
  std::shared_ptr<CALayer> mask_;
  CGColorRef shadow_color_;
  float shadow_opacity_ = 0;
  CGSize shadow_offset_ = {0, -3};
  CGFloat shadow_radius_ = 3;
  CGPathRef shadow_path_;
  bool should_rasterize_ = false;
  std::weak_ptr<CALayer> superlayer_;
  std::vector<std::shared_ptr<CALayer>> sublayers_;
  CALayerDelegate* delegate_ = nullptr;
  bool needs_layout_ = false;
  bool needs_display_ = false;
  std::vector<std::shared_ptr<AnimationRecord>> animations_;
  // What the screen showed of each animated key path when an animation was
  // removed early during turn `removed_turn_` of the main run loop: the
  // screen keeps showing it until that turn ends.
  std::map<std::string, id> removed_on_screen_;
  uint64_t removed_turn_ = 0;
};

using CAShapeLayerFillRule = std::string;
extern const CAShapeLayerFillRule kCAFillRuleNonZero;
extern const CAShapeLayerFillRule kCAFillRuleEvenOdd;

// A layer that fills a path.
class CAShapeLayer : public CALayer {
 public:
  CAShapeLayer();
  static std::shared_ptr<CAShapeLayer> layer();

  const CGPathRef& path() const { return path_; }
  void setPath(CGPathRef path) { path_ = std::move(path); }
  // Black by default; null fills nothing.
  const CGColorRef& fillColor() const { return fill_color_; }
  void setFillColor(CGColorRef color) { fill_color_ = std::move(color); }
  const CAShapeLayerFillRule& fillRule() const { return fill_rule_; }
  void setFillRule(CAShapeLayerFillRule rule) { fill_rule_ = std::move(rule); }

  void drawInContext(CGContextRef context) override;

 protected:
  std::shared_ptr<CALayer> NewLayerOfSameClass() const override;
  void CopyPropertiesTo(CALayer* other) const override;

 private:
  CGPathRef path_;
  CGColorRef fill_color_;
  CAShapeLayerFillRule fill_rule_;
};

#endif  // PLATFORM_UIKIT_CA_LAYER_H_
