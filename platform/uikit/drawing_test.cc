/*
 * Draws small scenes with path, image and layer calls, turns them into images and checks single
 * pixels of the result. Context tests follow one order: begin an image context, draw into the
 * current context, take the image while the context is still open, then end it. Layer tests build
 * a tree under a root layer and render it with SnapshotLayer. Many tests start from the sheet of
 * MakeSheet, whose top, bottom left and bottom right differ, so a flip, a lost alpha value or a
 * wrong scale shows up in a few pixels.
 */
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/uikit/ca_layer.h"
#include "platform/uikit/cg_context.h"
#include "platform/uikit/cg_path.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/testing/toolkit_reset.h"
#include "platform/uikit/ui_image.h"

namespace {

// The default tolerance absorbs rounding: half opacity is 127.5 of 255, so 127 and 128 must both
// pass. Colours are compared with alpha not multiplied in, which is why half-transparent green is
// expected as 0,255,0,128 and not 0,128,0,128.
bool SamePixel(RGBA8 a, RGBA8 b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

::testing::AssertionResult PixelIs(const UIImage& image, size_t x, size_t y,
                                   RGBA8 want) {
  const RGBA8 got = image.PixelAt(x, y);
  if (SamePixel(got, want)) return ::testing::AssertionSuccess();
  // The casts to int make the channels print as numbers; a byte-sized channel would be streamed as
  // a character.
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") is " << int(got.r) << ","
         << int(got.g) << "," << int(got.b) << "," << int(got.a) << " not "
         << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
         << int(want.a);
}

// A 4 x 4 point image: opaque red top half, half-transparent green bottom
// left quarter, transparent bottom right quarter.
std::shared_ptr<UIImage> MakeSheet(CGFloat scale) {
  // The false asks for a context that is not opaque. The bottom right quarter is never painted, so
  // it reads as transparent only because of that.
  UIGraphicsBeginImageContextWithOptions({4, 4}, false, scale);
  CGContextRef c = UIGraphicsGetCurrentContext();
  CGContextSetFillColorWithColor(c, UIColor::colorWithRed(1, 0, 0, 1));
  // Rectangles are in points with y running down, so this is the top half. At scale 2 it covers
  // pixel columns 0 to 7 and rows 0 to 3.
  CGContextFillRect(c, CGRectMake(0, 0, 4, 2));
  CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0, 1, 0, 0.5));
  CGContextFillRect(c, CGRectMake(0, 2, 2, 2));
  // The image has to be taken before the context is ended, since afterwards this context is no
  // longer the current one.
  std::shared_ptr<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

TEST(Drawing, ImageContextsWorkInPointsAtTheirScale) {
  std::shared_ptr<UIImage> sheet = MakeSheet(2);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->size(), CGSizeMake(4, 4));
  EXPECT_EQ(sheet->scale(), 2);
  EXPECT_EQ(sheet->CGImage()->width(), 8u);
  // Pixel coordinates, not points: (7, 3) is the last red pixel, the far corner of 4 x 2 points at
  // scale 2. The green quarter covers columns 0 to 3 of rows 4 to 7, and (6, 6) lies in the
  // unpainted one.
  EXPECT_TRUE(PixelIs(*sheet, 7, 3, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelIs(*sheet, 1, 5, {0, 255, 0, 128}));
  EXPECT_TRUE(PixelIs(*sheet, 6, 6, {0, 0, 0, 0}));
}

TEST(Drawing, ImageContextSidesAreClampedToWhatCairoTakes) {
  struct Case {
    CGSize size;
    size_t want_width;
  };
  // Only the width varies. A fraction is rounded up so that 2.2 points still fit, giving 3 pixels;
  // 32767 is the longest side that a Cairo image surface accepts.
  const Case kCases[] = {
      {{2.2, 1}, 3},                                        // Rounded up.
      {{-5, 1}, 0},                                         // Negative.
      {{std::numeric_limits<CGFloat>::quiet_NaN(), 1}, 0},  // NaN.
      {{1e12, 1}, 32767},                                   // Beyond an int.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size.width);
    UIGraphicsBeginImageContextWithOptions(c.size, false, 1);
    std::shared_ptr<UIImage> image =
        UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Even a width of 0 must give an image object, so callers with a negative or NaN size get an
    // empty image and not null.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->CGImage()->width(), c.want_width);
  }
}

// Source-in multiplies the new colour by the alpha already on the canvas. Opaque blue over alpha
// 128 becomes blue at alpha 128, and over alpha 0 it leaves nothing.
TEST(Drawing, SourceInTintRecoloursEveryPixelAndKeepsItsAlpha) {
  std::shared_ptr<UIImage> sheet = MakeSheet(1);
  // The tinting steps of a sprite sheet: flip, draw normally, fill the whole
  // rectangle with the tint in source-in mode.
  UIGraphicsBeginImageContextWithOptions(sheet->size(), false, 1);
  CGContextRef c = UIGraphicsGetCurrentContext();
  // Moving down by the height and then mirroring maps y to 4 - y, which cancels the upside-down
  // drawing of CGContextDrawImage. The order matters: mirroring first would map y to -(y + 4), off
  // the canvas.
  CGContextTranslateCTM(c, 0, sheet->size().height);
  CGContextScaleCTM(c, 1, -1);
  CGContextSetBlendMode(c, kCGBlendModeNormal);
  const CGRect all = {{0, 0}, sheet->size()};
  CGContextDrawImage(c, all, sheet->CGImage());
  // The mode may change only after the image is drawn. Source-in on the still empty canvas would
  // have dropped the image, leaving nothing to tint.
  CGContextSetBlendMode(c, kCGBlendModeSourceIn);
  CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0, 0, 1, 1));
  CGContextFillRect(c, all);
  std::shared_ptr<UIImage> tinted = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  struct Case {
    size_t x, y;
    RGBA8 want;
  };
  const Case kCases[] = {{0, 0, {0, 0, 255, 255}},  // Upright: red row on top.
                         {3, 1, {0, 0, 255, 255}},
                         {0, 3, {0, 0, 255, 128}},  // Half alpha kept.
                         {3, 3, {0, 0, 0, 0}}};     // Transparent stays so.
  for (const Case& k : kCases) {
    EXPECT_TRUE(PixelIs(*tinted, k.x, k.y, k.want));
  }
}

// The counterpart of the flip in the tint test: with no transform, sheet row y lands on row 3 - y.
// The red row 0 ends at the bottom and the half-transparent green row 3 at the top.
TEST(Drawing, DrawImageWithoutFlipIsUpsideDown) {
  std::shared_ptr<UIImage> sheet = MakeSheet(1);
  UIGraphicsBeginImageContextWithOptions(sheet->size(), false, 1);
  CGContextDrawImage(UIGraphicsGetCurrentContext(), {{0, 0}, sheet->size()},
                     sheet->CGImage());
  std::shared_ptr<UIImage> flipped =
      UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_TRUE(PixelIs(*flipped, 0, 3, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelIs(*flipped, 0, 0, {0, 255, 0, 128}));
}

// A line from the centre outwards crosses two outlines. Two is even, so the even-odd rule leaves
// the centre open; the non-zero rule adds windings of the same direction to 2 and fills it.
TEST(Drawing, EvenOddFillLeavesTheInnerShapeOpen) {
  UIGraphicsBeginImageContextWithOptions({20, 20}, false, 1);
  CGMutablePathRef path = CGPathCreateMutable();
  CGPathAddRect(path, nullptr, CGRectMake(0, 0, 20, 20));
  CGPathAddPath(
      path, nullptr,
      CGPathCreateWithRoundedRect(CGRectMake(5, 5, 10, 10), 2, 2, nullptr));
  CGContextRef c = UIGraphicsGetCurrentContext();
  CGContextSetFillColorWithColor(c, UIColor::blackColor());
  CGContextAddPath(c, path);
  CGContextEOFillPath(c);
  // Filling uses up the context's current path, so the path is added again for the second fill.
  CGContextAddPath(c, path);
  // Taken between the two fills. The check that its centre is open holds only because the image
  // keeps the pixels of this moment while drawing into the context goes on.
  std::shared_ptr<UIImage> even_odd =
      UIGraphicsGetImageFromCurrentImageContext();
  CGContextFillPath(c);  // Non-zero: the same winding fills everything.
  std::shared_ptr<UIImage> non_zero =
      UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_TRUE(PixelIs(*even_odd, 2, 2, {0, 0, 0, 255}));
  EXPECT_TRUE(PixelIs(*even_odd, 10, 10, {0, 0, 0, 0}));
  EXPECT_TRUE(PixelIs(*non_zero, 10, 10, {0, 0, 0, 255}));
}

TEST(Drawing, StretchableImagesKeepTheirCaps) {
  // A 9 x 3 image: blue 3-point caps, white middle; drawn 30 wide.
  UIGraphicsBeginImageContextWithOptions({9, 3}, false, 1);
  CGContextRef c = UIGraphicsGetCurrentContext();
  CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0, 0, 1, 1));
  CGContextFillRect(c, CGRectMake(0, 0, 9, 3));
  CGContextSetFillColorWithColor(c, UIColor::whiteColor());
  // White over columns 3 to 5 leaves the blue caps in columns 0 to 2 and 6 to 8.
  CGContextFillRect(c, CGRectMake(3, 0, 3, 3));
  auto image =
      UIGraphicsGetImageFromCurrentImageContext()->resizableImageWithCapInsets(
          {0, 3, 0, 3}, UIImageResizingModeStretch);
  UIGraphicsEndImageContext();
  ASSERT_TRUE(
      image->respondsToSelector("resizableImageWithCapInsets:resizingMode:"));
  UIGraphicsBeginImageContextWithOptions({30, 3}, false, 1);
  // The caps keep their 3 points each, so the white middle has to fill 30 - 3 - 3 = 24 columns, 3
  // to 26. Pixel 15 lies in it, pixels 1 and 28 in the caps.
  image->drawInRect(CGRectMake(0, 0, 30, 3));
  auto drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_TRUE(PixelIs(*drawn, 1, 1, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelIs(*drawn, 15, 1, {255, 255, 255, 255}));
  EXPECT_TRUE(PixelIs(*drawn, 28, 1, {0, 0, 255, 255}));
}

TEST(Drawing, PngRoundTripKeepsPixels) {
  std::shared_ptr<UIImage> sheet = MakeSheet(2);
  const std::vector<uint8_t> png = UIImagePNGRepresentation(sheet);
  // A PNG file opens with an 8-byte signature that has the letters PNG at positions 1 to 3, so a
  // real image is longer than 8 bytes.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  // The scale travels in the file name: 8 x 8 stored pixels read back at scale 2 make 4 x 4 points
  // again.
  const std::string path = ::testing::TempDir() + "sheet@2x.png";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(png.data(), 1, png.size(), file);
  fclose(file);
  auto loaded = UIImage::imageWithContentsOfFile(path);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->scale(), 2) << "@2x names load at scale 2";
  EXPECT_EQ(loaded->size(), CGSizeMake(4, 4));
  for (size_t y = 0; y < 8; ++y) {
    for (size_t x = 0; x < 8; ++x) {
      // One step per channel is allowed for rounding on the way through the file, tighter than the
      // default of 2.
      EXPECT_TRUE(SamePixel(loaded->PixelAt(x, y), sheet->PixelAt(x, y), 1));
    }
  }
  EXPECT_EQ(UIImage::imageWithContentsOfFile(path + ".missing"), nullptr);
  EXPECT_TRUE(UIImagePNGRepresentation(nullptr).empty());
}

// A layer of `frame` inside `parent`, filled with `color` (null: none).
std::shared_ptr<CALayer> AddLayer(const std::shared_ptr<CALayer>& parent,
                                  CGRect frame, CGColorRef color) {
  auto layer = CALayer::layer();
  layer->setFrame(frame);
  layer->setBackgroundColor(std::move(color));
  parent->addSublayer(layer);
  return layer;
}

// Each case takes two snapshots of the same tree, before and after the layer is covered, so the
// cover is the only difference between them.
TEST(Drawing, AMaskOrMaskingToBoundsCoversTheLayersOwnShadow) {
  struct Case {
    const char* name;
    std::function<void(CALayer*)> cover;
  };
  const Case kCases[] = {
      {"mask",
       [](CALayer* l) {
         // The mask fills exactly the layer's bounds. Everything inside stays visible, and only
         // what falls outside, here the shadow, is cut away.
         auto mask = CAShapeLayer::layer();
         mask->setFrame(l->bounds());
         mask->setPath(CGPathCreateWithRect(l->bounds(), nullptr));
         l->setMask(mask);
       }},
      {"masks to bounds", [](CALayer* l) { l->setMasksToBounds(true); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 40, 20));
    // A clear layer whose hard shadow falls 20 points to its right, with a
    // green sublayer in its left half: covered, none of the shadow shows.
    auto layer = AddLayer(root, CGRectMake(0, 0, 20, 20), nullptr);
    // The layer has no background, so this path gives the shadow its shape. Moved by 20 points, it
    // covers x from 20 to 40, with the checked pixel (30, 10) in the middle.
    layer->setShadowPath(CGPathCreateWithRect(layer->bounds(), nullptr));
    layer->setShadowColor(UIColor::blackColor()->CGColor());
    layer->setShadowOpacity(1);
    layer->setShadowRadius(0);
    layer->setShadowOffset(CGSizeMake(20, 0));
    AddLayer(layer, CGRectMake(0, 0, 10, 20),
             UIColor::colorWithRed(0, 1, 0, 1));
    std::shared_ptr<UIImage> uncovered = SnapshotLayer(root, 1);
    c.cover(layer.get());
    std::shared_ptr<UIImage> covered = SnapshotLayer(root, 1);
    // Proves that the shadow is there at first; without this, the next check would also pass for a
    // shadow that was never drawn.
    EXPECT_TRUE(PixelIs(*uncovered, 30, 10, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(*covered, 30, 10, {0, 0, 0, 0}));
    // The sublayer must survive, which shows that covering clips the layer and does not hide it.
    EXPECT_TRUE(PixelIs(*covered, 5, 10, {0, 255, 0, 255}));
  }
}

TEST(Drawing, ALayerWithNonFiniteGeometryDrawsNothingAndSparesTheRest) {
  const CGFloat kInf = std::numeric_limits<CGFloat>::infinity();
  const CGFloat kNaN = std::numeric_limits<CGFloat>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(CALayer*)> spoil;
  };
  const Case kCases[] = {
      {"contents rectangle of a sheet without frames",
       [&](CALayer* l) { l->setContentsRect(CGRectMake(0, 0, 1, kInf)); }},
      {"NaN position",
       [&](CALayer* l) {
         l->setPosition({kNaN, 5});
       }},
      {"infinite bounds",
       [&](CALayer* l) { l->setBounds(CGRectMake(0, 0, kInf, 10)); }},
      {"flattened transform",
       [&](CALayer* l) {
         // The x axis is scaled by 0, so the determinant is 0 x 1 - 0 x 0 = 0: all values are
         // finite, yet the transform has no inverse.
         l->setAffineTransform({0, 0, 0, 1, 0, 0});
       }},
      {"NaN shadow radius",
       [&](CALayer* l) {
         // A shadow is drawn only when its opacity is above 0, so without this the NaN radius
         // would play no part.
         l->setShadowOpacity(1);
         l->setShadowRadius(kNaN);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 30, 10));
    auto bad = AddLayer(root, CGRectMake(0, 0, 10, 10),
                        UIColor::colorWithRed(0, 0, 1, 1));
    // Gives the contents rectangle something to crop, so that case reaches the drawing of
    // contents.
    bad->setContents(MakeSheet(1));
    AddLayer(bad, CGRectMake(0, 0, 5, 5), UIColor::colorWithRed(0, 1, 0, 1));
    AddLayer(root, CGRectMake(20, 0, 10, 10),
             UIColor::colorWithRed(1, 0, 0, 1));
    // The layer is spoiled only after the tree is complete, so frames and sublayers were set up
    // with valid geometry.
    c.spoil(bad.get());
    std::shared_ptr<UIImage> shot = SnapshotLayer(root, 1);
    // A Cairo context that meets an invalid matrix stays in its error state and ignores later
    // drawing. The red sibling comes after the bad layer, so it would be the one to vanish.
    EXPECT_TRUE(PixelIs(*shot, 25, 5, {255, 0, 0, 255}))
        << "the sibling drawn after it";
    EXPECT_TRUE(PixelIs(*shot, 2, 2, {0, 0, 0, 0})) << "nor its sublayer";
  }
}

}  // namespace
