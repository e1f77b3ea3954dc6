// Fonts and text: fonts by family, size and weight, and the measuring and
// drawing of plain or attributed text with Pango on Cairo.
//
// Every font draws with PlatformSettings::font_family (a font of Debian's
// fonts-dejavu-core); a font's name selects only its weight ("-Bold",
// "-Medium", "-Light" in the name). Sizes are points, one point one Cairo
// unit. Hinting is off, so measurements do not depend on the output scale.
//
// Thread safety: fonts are values once made. Text may be measured and drawn
// on any one thread at a time per context.
#ifndef PLATFORM_UIKIT_UI_FONT_H_
#define PLATFORM_UIKIT_UI_FONT_H_

#include <memory>
#include <string>

#include "platform/uikit/cg_context.h"
#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/ui_color.h"

class UIFont : public NSObject {
 public:
  // Pango's weights: 300 light, 400 regular, 500 medium, 700 bold.
  static std::shared_ptr<UIFont> fontWithName(const std::string& name,
                                              CGFloat size);
  static std::shared_ptr<UIFont> systemFontOfSize(CGFloat size);
  static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat size);

  const std::string& fontName() const { return name_; }
  CGFloat pointSize() const { return size_; }
  int weight() const { return weight_; }
  // Returns this font at another size.
  std::shared_ptr<UIFont> fontWithSize(CGFloat size) const;
  // Returns the height of one line of text.
  CGFloat lineHeight() const;

 private:
  std::string name_;
  CGFloat size_ = 17;
  int weight_ = 400;
};

// Left and right hold whatever the direction of the text.
enum NSTextAlignment : NSInteger {
  NSTextAlignmentLeft = 0,
  NSTextAlignmentCenter = 1,
  NSTextAlignmentRight = 2,
};

// Where text that does not fit its last line is cut for the ellipsis.
enum NSLineBreakMode : NSInteger {
  NSLineBreakByTruncatingTail = 4,
  NSLineBreakByTruncatingMiddle = 5,
};

// What a piece of text looks like where its attributes say nothing: the
// base font and colour, alignment, how many lines it may take (0: any) and
// where the last of them is cut when the text needs more.
struct TextStyle {
  std::shared_ptr<UIFont> font;
  std::shared_ptr<UIColor> color;
  NSTextAlignment alignment = NSTextAlignmentLeft;
  NSInteger number_of_lines = 0;
  NSLineBreakMode line_break_mode = NSLineBreakByTruncatingTail;
};

// Returns the size `text` takes when wrapped to `width` (0 or less, or
// huge: no wrapping), rounded up to whole points. Runs carry
// NSFontAttributeName (UIFont) and NSForegroundColorAttributeName (UIColor);
// a character that a run's byte range splits takes the attributes of the
// run that holds its last byte.
CGSize MeasureText(const NSAttributedString& text, const TextStyle& style,
                   CGFloat width);
// Draws `text` into `rect` of `context`, wrapped to the rectangle's width
// and aligned by the style; lines past number_of_lines end in an ellipsis.
void DrawText(CGContextRef context, CGRect rect, const NSAttributedString& text,
              const TextStyle& style);

#endif  // PLATFORM_UIKIT_UI_FONT_H_
