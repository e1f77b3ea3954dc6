/*
 * Runs the settings parser over in-memory texts built from one good viewer and one good phone
 * section, and loads the settings file for each pairing of the named presets. The failure cases
 * edit or extend those two texts and compare the complete message, including its line number, so
 * both the wording and the line layout of the base texts matter.
 */
#include "examples/host/hmd_presets.h"

#include <gtest/gtest.h>

#include <sstream>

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

// Fixes the source name and the preset names "v" and "p", which the expected messages contain.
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
  // The file gives 40 for left and 41 for right, so reading 41 on the right eye's left side proves
  // the swap.
  EXPECT_NEAR(viewer.GetEyeMaxFov(lumo::kRightEye).GetLeft().Degrees(), 41,
              1e-4);
  EXPECT_NEAR(viewer.GetEyeMaxFov(lumo::kRightEye).GetTop().Degrees(), 43,
              1e-4);
  EXPECT_EQ(viewer.GetEyeOrientation(lumo::kRightEye), 1);
  EXPECT_EQ(preset->phone.GetSizePixels()[0], 1920);
  EXPECT_FLOAT_EQ(preset->phone.GetBorderSizeMeters(), 0.003f);
}

// The path is relative, so the test needs hmd_presets.ini in its working directory.
TEST(HmdPresets, ShippedSettingsHoldEveryPresetPair) {
  for (const char* viewer : {"standard", "wide"}) {
    for (const char* phone : {"compact", "large"}) {
      SCOPED_TRACE(std::string(viewer) + " on " + phone);
      std::string error;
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
    // Compares the whole string, which also shows that a later fault did not replace the first.
    EXPECT_EQ(error, c.error);
  }
}

TEST(HmdPresets, AFileThatCannotBeOpenedIsAnError) {
  std::string error;
  EXPECT_FALSE(
      LoadHmdPreset("no/such/presets.ini", "standard", "compact", &error));
  // No line number appears, since opening fails before a line is read.
  EXPECT_EQ(error, "no/such/presets.ini: cannot open the settings file");
}

}  // namespace
}  // namespace host
