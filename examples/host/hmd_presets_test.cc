/*
 * Feeds short settings texts to the preset parser and checks the preset that comes back or the
 * message that explains a refusal. Two constants hold a valid viewer and a valid phone section,
 * which the tests cut, extend or rewrite to plant faults. One test compares the parser's verdict
 * on random lenses with a numeric walk along each lens. The loading tests use real paths instead
 * of text.
 */
#include "examples/host/hmd_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "display/composite_hmd.h"

namespace host {
namespace {

constexpr char kViewer[] =
    "[viewer v]\n"
    "inter_lens_distance = 0.064\n"
    "tray_to_lens_distance = 0.035\n"
    "virtual_eye_to_screen_distance = 0.042\n"
    "screen_center_to_lens_distance = 0.032\n"
    "vertical_alignment = center  # a comment\n"
    "max_fov = 40 41 42 43\n"
    "distortion = 0.441 0.156\n"
    "eye_orientation = 0 1\n";
constexpr char kPhone[] =
    "[phone p]\n"
    "size_pixels = 1920 1080\n"
    "meters_per_pixel = 5.765e-5 5.765e-5\n"
    "border = 0.003\n";

std::optional<HmdPreset> Parse(const std::string& text, std::string* error) {
  std::istringstream in(text);
  return ParseHmdPreset(in, "presets", "v", "p", error);
}

TEST(HmdPresets, ReadsEveryValueAndMirrorsTheRightLens) {
  std::string error;
  const std::optional<HmdPreset> preset =
      Parse(std::string(kViewer) + "\n# phones\n" + kPhone, &error);
  ASSERT_TRUE(preset) << error;
  const lumo::HeadMountMetrics& viewer = preset->viewer;
  EXPECT_FLOAT_EQ(viewer.GetInterLensDistance(), 0.064f);
  EXPECT_FLOAT_EQ(viewer.GetScreenCenterToLensDistance(), 0.032f);
  EXPECT_EQ(viewer.GetVerticalAlignment(), lumo::HeadMountMetrics::kCenter);
  EXPECT_NEAR(viewer.GetEyeMaxFov(lumo::kLeftEye).GetLeft().Degrees(), 40,
              1e-4);
  // The right eye mirrors the left, so its left side takes the second number, 41, where the left
  // eye's took the first, 40.
  EXPECT_NEAR(viewer.GetEyeMaxFov(lumo::kRightEye).GetLeft().Degrees(), 41,
              1e-4);
  EXPECT_NEAR(viewer.GetEyeMaxFov(lumo::kRightEye).GetTop().Degrees(), 43,
              1e-4);
  EXPECT_EQ(viewer.GetEyeOrientation(lumo::kRightEye), 1);
  EXPECT_EQ(preset->phone.GetSizePixels()[0], 1920);
  EXPECT_FLOAT_EQ(preset->phone.GetBorderSizeMeters(), 0.003f);
}

TEST(HmdPresets, ShippedSettingsHoldEveryPresetPair) {
  for (const char* viewer : {"standard", "wide"}) {
    for (const char* phone : {"compact", "large"}) {
      SCOPED_TRACE(std::string(viewer) + " on " + phone);
      std::string error;
      // The bare file name resolves against the working directory, so the test must run where
      // hmd_presets.ini lies.
      EXPECT_TRUE(LoadHmdPreset("hmd_presets.ini", viewer, phone, &error))
          << error;
    }
  }
}

TEST(HmdPresets, NamesTheLineOfEachFault) {
  const std::string viewer(kViewer), phone(kPhone);
  struct Case {
    std::string text;
    std::string error;
  };
  const Case kCases[] = {
      {"border = 1\n" + viewer + phone,
       "presets:1: a setting before the first section header"},
      {"[viewer]\n",
       "presets:1: expected a section header such as [viewer name]"},
      {"[viewer v x]\n",
       "presets:1: expected a section header such as [viewer name]"},
      {viewer + "size\n", "presets:10: expected \"key = value\""},
      {viewer + viewer, "presets:10: section [viewer v] appears twice"},
      {viewer + "border = 1\nborder = 2\n",
       "presets:11: \"border\" is set twice"},
      {viewer + "colour = red\n" + phone,
       "presets:10: unknown setting \"colour\" in [viewer v]"},
      {viewer.substr(0, viewer.find("max_fov")) + "max_fov = 40 40 40\n" +
           "distortion = 0 0\neye_orientation = 0 0\n" + phone,
       "presets:7: \"max_fov\" needs 4 numbers"},
      {viewer.substr(0, viewer.find("max_fov")) + "max_fov = 40 40 40 40 40\n" +
           "distortion = 0 0\neye_orientation = 0 0\n" + phone,
       "presets:7: \"max_fov\" needs 4 numbers"},
      {viewer + "[phone p]\nsize_pixels = 1920 1080\nborder = 0.1mm\n",
       "presets:10: [phone p] lacks \"meters_per_pixel\""},
      {viewer + "[phone p]\nsize_pixels = 1920.5 1080\n",
       "presets:11: \"size_pixels\" needs 2 numbers"},
      {std::string(kViewer).replace(viewer.find("= center") + 2, 6, "middle") +
           phone,
       "presets:6: \"vertical_alignment\" must be one of bottom, center, top"},
      {phone, "presets: no viewer preset \"v\" (there are: none)"},
      {viewer + "[phone q]\n", "presets: no phone preset \"p\" (there are: q)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(Parse(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Returns kViewer + kPhone with the value of `key` replaced by `value`.
std::string With(const std::string& key, const std::string& value) {
  std::string text = std::string(kViewer) + kPhone;
  // Skips the key and the three characters of " = ", then replaces up to the line end, which keeps
  // line numbers unchanged. The key must occur in the text: a failed find returns npos, and the
  // sum would wrap to a small, wrong offset.
  const size_t start = text.find(key + " = ") + key.size() + 3;
  return text.replace(start, text.find('\n', start) - start, value);
}

TEST(HmdPresets, RangesHoldTheirDocumentedEnds) {
  const std::pair<const char*, const char*> kEnds[] = {
      {"meters_per_pixel", "1e-6 1e-3"},
      {"meters_per_pixel", "0.001 0.000001"},
      {"border", "0.1"},
      {"border", "0"},
  };
  for (const auto& [key, value] : kEnds) {
    SCOPED_TRACE(std::string(key) + " = " + value);
    std::string error;
    // The result is ignored because a value at the end of its range may still be refused for its
    // geometry; only a range message fails the test.
    Parse(With(key, value), &error);
    EXPECT_EQ(error.find("must be from"), std::string::npos) << error;
  }
}

// Values within their ranges whose geometry means nothing: a lens that folds
// back inside its widest field (corner 51.9 degrees from the centre for
// fields of 41 and 43 degrees), fields of view or viewports that come out
// empty.
TEST(HmdPresets, RefusesPresetsWhoseGeometryMeansNothing) {
  const std::string kLens =
      "presets:8: \"distortion\" must make a lens that grows over its widest "
      "field of view, not ";
  const std::string kPair = "presets:1: [viewer v] on [phone p]: ";
  // For "-2 0" the slope 1 - 6 r^2 reaches zero at r = 0.408, where r (1 - 2 r^2) is 0.272, the
  // tangent of 15.2 degrees. The tangents of 41 and 43 degrees combine to 1.275, the tangent of
  // 51.9.
  const std::pair<std::string, std::string> kCases[] = {
      {With("distortion", "-2 0"),
       kLens + "-2 0 (it turns back at 15.2 degrees from its centre, inside "
               "51.9)"},
      {With("distortion", "-10 -10"),
       kLens + "-10 -10 (it turns back at 6.8 degrees from its centre, "
               "inside 51.9)"},
      {With("distortion", "0.441 -2"),
       kLens + "0.441 -2 (it turns back at 28.5 degrees from its centre, "
               "inside 51.9)"},
      {With("virtual_eye_to_screen_distance", "1e-45"),
       kPair + "the left eye's field of view comes out empty"},
      {With("max_fov", "1e-30 1e-30 1e-30 1e-30"),
       kPair + "the left eye's viewport comes out empty (0 x 0 pixels)"},
  };
  for (const auto& [text, error_start] : kCases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(Parse(text, &error));
    EXPECT_EQ(error.rfind(error_start, 0), 0u) << error;
  }
}

// The lens check against a walk along the lens: a preset is refused for its
// lens iff r (1 + k1 r^2 + k2 r^4) falls before it reaches the corner of the
// widest field, and every preset accepted has a render target.
TEST(HmdPresets, RefusesALensIffItFoldsWithinItsWidestField) {
  const double corner =
      std::hypot(std::tan(41 * M_PI / 180), std::tan(43 * M_PI / 180));
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coefficient(-10, 10);
  for (int i = 0; i < 2000; ++i) {
    // Thousandths survive the stream's default six significant digits, so the parser reads the
    // same coefficients as the walk uses.
    const double k1 = std::round(coefficient(random) * 1000) / 1000;
    const double k2 = std::round(coefficient(random) * 1000) / 1000;
    bool folds = false;
    // Needs no upper bound: the highest non-zero term makes the curve climb to the corner or turn
    // down, and with both coefficients zero it is r itself.
    for (double r = 0, last = 0;; r += 1e-5) {
      const double seen = r * (1 + k1 * r * r + k2 * r * r * r * r);
      // Tested before the fall, so that a lens turning back only beyond the corner does not count
      // as folding.
      if (seen >= corner) break;
      if (seen < last) {
        folds = true;
        break;
      }
      last = seen;
    }
    std::ostringstream value;
    value << k1 << " " << k2;
    SCOPED_TRACE(value.str());
    std::string error;
    const std::optional<HmdPreset> preset =
        Parse(With("distortion", value.str()), &error);
    // A preset refused for another reason, such as an empty viewport, counts as not folding, since
    // its message does not match.
    EXPECT_EQ(error.find("\"distortion\" must make a lens") == 0 ||
                  error.find("presets:8: \"distortion\"") == 0,
              folds)
        << error;
    if (preset) {
      const lumo::CompositeHmd hmd(preset->viewer, preset->phone);
      EXPECT_GT(hmd.GetRecommendedRenderTargetSize()[0], 0);
      EXPECT_GT(hmd.GetRecommendedRenderTargetSize()[1], 0);
    }
  }
}

TEST(HmdPresets, AFileThatCannotBeReadIsAnError) {
  std::string error;
  EXPECT_FALSE(
      LoadHmdPreset("no/such/presets.ini", "standard", "compact", &error));
  EXPECT_EQ(error,
            "cannot read no/such/presets.ini: No such file or directory");
  // The string still holds the first message, so this also shows that a new failure replaces the
  // old text.
  EXPECT_FALSE(LoadHmdPreset(".", "standard", "compact", &error));
  EXPECT_EQ(error, "cannot read .: not a regular file");
}

}  // namespace
}  // namespace host
