#include "platform/uikit/ui_font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/uikit/platform_settings.h"

namespace {

// Widths beyond this are taken as "no limit".
constexpr CGFloat kNoWrapWidth = 1e6;

// The first match wins and case counts: "Sans-Medium" gives 500, "SemiBold" gives 700 because it
// contains "Bold", and a name with none of the words gives 400.
int WeightForName(const std::string& name) {
  if (name.find("Bold") != std::string::npos) return 700;
  if (name.find("Medium") != std::string::npos) return 500;
  if (name.find("Light") != std::string::npos) return 300;
  return 400;
}

// The caller owns the returned description and must free it.
PangoFontDescription* DescriptionFor(const UIFont& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(
      description, PlatformSettings::Current().font_family.c_str());
  pango_font_description_set_weight(description,
                                    static_cast<PangoWeight>(font.weight()));
  // An absolute size is in Pango units and is not scaled by the context's resolution: 17 points
  // become 17 * 1024 = 17408.
  pango_font_description_set_absolute_size(description,
                                           font.pointSize() * PANGO_SCALE);
  return description;
}

// Must run before the text is measured or shown. Unhinted metrics keep glyph advances fractional,
// so line breaks come out alike in measuring and drawing.
void ConfigureContext(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  // Pango keeps its own copy of the options, so they can be destroyed here.
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 72);
}

// Maps 0..1 to Pango's 16-bit range, 0.5 giving 32768. Clamping comes first, as a value above 1
// would otherwise wrap around in the cast.
guint16 Channel(CGFloat value) {
  return static_cast<guint16>(
      std::lround(std::clamp<CGFloat>(value, 0, 1) * 65535));
}

// Returns `index` moved back to the first byte of the UTF-8 character it
// lies in, so that an attribute never starts or ends inside a character
// (Pango would draw the pieces as replacement glyphs). A character thus
// takes the attributes of the run that holds its last byte.
guint CharacterBoundary(const std::string& text, size_t index) {
  index = std::min(index, text.size());
  while (index > 0 && index < text.size() &&
         (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) {
    --index;
  }
  return static_cast<guint>(index);
}

// Fills `layout` with the text, its attributes and the style.
void Prepare(PangoLayout* layout, const NSAttributedString& text,
             const TextStyle& style, CGFloat width) {
  std::shared_ptr<UIFont> base =
      style.font ? style.font : UIFont::systemFontOfSize(17);
  PangoFontDescription* description = DescriptionFor(*base);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.string().c_str(),
                        static_cast<int>(text.string().size()));
  PangoAttrList* attributes = pango_attr_list_new();
  for (const NSAttributedString::Run& run : text.runs()) {
    const guint start = CharacterBoundary(text.string(), run.range.location);
    const guint end =
        CharacterBoundary(text.string(), run.range.location + run.range.length);
    if (start >= end) continue;
    auto font_it = run.attributes.find(NSFontAttributeName);
    if (font_it != run.attributes.end()) {
      if (auto font = std::dynamic_pointer_cast<UIFont>(font_it->second)) {
        PangoFontDescription* run_font = DescriptionFor(*font);
        PangoAttribute* attribute = pango_attr_font_desc_new(run_font);
        pango_font_description_free(run_font);
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(attributes, attribute);
      }
    }
    auto color_it = run.attributes.find(NSForegroundColorAttributeName);
    if (color_it != run.attributes.end()) {
      if (auto color = std::dynamic_pointer_cast<UIColor>(color_it->second)) {
        PangoAttribute* attribute = pango_attr_foreground_new(
            Channel(color->red()), Channel(color->green()),
            Channel(color->blue()));
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(attributes, attribute);
        PangoAttribute* alpha =
            pango_attr_foreground_alpha_new(Channel(color->alpha()));
        alpha->start_index = start;
        alpha->end_index = end;
        pango_attr_list_insert(attributes, alpha);
      }
    }
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  const bool wraps = width > 0 && width < kNoWrapWidth;
  pango_layout_set_width(layout,
                         wraps ? static_cast<int>(width * PANGO_SCALE) : -1);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  if (style.number_of_lines > 0) {
    pango_layout_set_height(layout, -static_cast<int>(style.number_of_lines));
    pango_layout_set_ellipsize(
        layout, style.line_break_mode == NSLineBreakByTruncatingMiddle
                    ? PANGO_ELLIPSIZE_MIDDLE
                    : PANGO_ELLIPSIZE_END);
  }
  pango_layout_set_alignment(
      layout, style.alignment == NSTextAlignmentCenter  ? PANGO_ALIGN_CENTER
              : style.alignment == NSTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                        : PANGO_ALIGN_LEFT);
}

// Pango swaps left and right alignment in each line it resolves as
// right-to-left; on the platform left and right hold whatever the text's
// direction. When `layout` has such a line and the alignment is left or
// right, draws it line by line at `origin`, each line where the alignment
// puts it, and returns true; otherwise draws nothing and returns false.
bool ShowLinesAlignedAsAsked(cairo_t* cr, PangoLayout* layout, CGPoint origin,
                             NSTextAlignment alignment) {
  if (alignment != NSTextAlignmentLeft && alignment != NSTextAlignmentRight) {
    return false;
  }
  bool swapped = false;
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    if (pango_layout_line_get_resolved_direction(line) == PANGO_DIRECTION_RTL) {
      swapped = true;
    }
  }
  if (!swapped) return false;
  // Lines are aligned within the wrapping width, or without one within the
  // widest line, as Pango does.
  int width = pango_layout_get_width(layout);
  if (width < 0) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    width = logical.width;
  }
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int x = alignment == NSTextAlignmentLeft ? 0 : width - logical.width;
    const double baseline =
        static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
    cairo_move_to(cr, origin.x + static_cast<double>(x) / PANGO_SCALE,
                  origin.y + baseline);
    pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return true;
}

}  // namespace

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name,
                                             CGFloat size) {
  auto font = std::make_shared<UIFont>();
  font->name_ = name;
  font->size_ = size;
  font->weight_ = WeightForName(name);
  return font;
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size) {
  return fontWithName(PlatformSettings::Current().font_family, size);
}

// The suffix is what makes WeightForName return 700.
std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size) {
  return fontWithName(PlatformSettings::Current().font_family + "-Bold", size);
}

// The weight is worked out again from the stored name, so it survives the change of size.
std::shared_ptr<UIFont> UIFont::fontWithSize(CGFloat size) const {
  return fontWithName(name_, size);
}

CGFloat UIFont::lineHeight() const {
  return MeasureText(*NSAttributedString::attributedStringWithString("Ag"),
                     {fontWithSize(size_), nullptr, NSTextAlignmentLeft, 1,
                      NSLineBreakByTruncatingTail},
                     0)
      .height;
}

CGSize MeasureText(const NSAttributedString& text, const TextStyle& style,
                   CGFloat width) {
  // Pango gives even an empty layout the height of a line; empty text is to take no room.
  if (text.length() == 0) return {0, 0};
  PangoContext* context =
      pango_font_map_create_context(pango_cairo_font_map_get_default());
  ConfigureContext(context);
  PangoLayout* layout = pango_layout_new(context);
  Prepare(layout, text, style, width);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  g_object_unref(context);
  // Rounding up leaves room for the text when it is later wrapped to its own measured width: 41165
  // units are about 40.2 points and give 41.
  return {std::ceil(static_cast<CGFloat>(logical.width) / PANGO_SCALE),
          std::ceil(static_cast<CGFloat>(logical.height) / PANGO_SCALE)};
}

void DrawText(CGContextRef context, CGRect rect, const NSAttributedString& text,
              const TextStyle& style) {
  if (context == nullptr || text.length() == 0) return;
  cairo_t* cr = context->cairo();
  cairo_save(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  ConfigureContext(pango_layout_get_context(layout));
  pango_layout_context_changed(layout);
  Prepare(layout, text, style, rect.size.width);
  if (rect.size.width > 0 && rect.size.width < kNoWrapWidth) {
    pango_layout_set_width(layout,
                           static_cast<int>(rect.size.width * PANGO_SCALE));
  }
  const std::shared_ptr<UIColor> color =
      style.color ? style.color : UIColor::blackColor();
  cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(),
                        color->alpha());
  if (!ShowLinesAlignedAsAsked(cr, layout, rect.origin, style.alignment)) {
    cairo_move_to(cr, rect.origin.x, rect.origin.y);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
  cairo_restore(cr);
}

// Fontconfig keeps its font caches for the life of the process; the leak
// checker of sanitizer builds is told so, as they are not the toolkit's.
extern "C" __attribute__((used, visibility("default"))) const char*
__lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  // Each line is a kind, a colon and a pattern matched against the frames of a report's stack, so
  // leaks that do not pass through this library still show.
  return "leak:libfontconfig.so\n";
}

// Fontconfig also builds those caches on a thread of its own, without locks
// that ThreadSanitizer can see; its reports are not the toolkit's.
extern "C" __attribute__((used, visibility("default"))) const char*
__tsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "race:libfontconfig.so\n";
}
