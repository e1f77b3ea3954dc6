// The settings of the headless platform: what a real device would report
// about itself. Tests change them to reach both sides of a version or idiom
// test; every value the stand-in chooses on its own lives here.
//
// Thread safety: read and written on the main thread; set them up before
// starting threads that read them.
#ifndef PLATFORM_UIKIT_PLATFORM_SETTINGS_H_
#define PLATFORM_UIKIT_PLATFORM_SETTINGS_H_

#include <string>

#include "platform/uikit/cg_geometry.h"

enum UIUserInterfaceIdiom : NSInteger {
  UIUserInterfaceIdiomPhone = 0,
  UIUserInterfaceIdiomPad = 1,
};

struct PlatformSettings {
  // Returns the settings in force.
  static PlatformSettings& Current();

  // The operating system's version, compared numerically ("7.1" < "8.0").
  std::string system_version = "9.3";
  UIUserInterfaceIdiom idiom = UIUserInterfaceIdiomPhone;
  bool voice_over_running = false;
  // The main screen in portrait, in points, and its pixels per point.
  CGSize screen_size = {375, 667};
  CGFloat screen_scale = 2;
  // Height of the status bar in points.
  CGFloat status_bar_height = 20;
  // Duration of an interface rotation by 90 degrees, seconds.
  NSTimeInterval status_bar_orientation_animation_duration = 0.4;
  // Folder holding the application's resources and its ".bundle" folders.
  // Empty: the folder "resources" beside the running program.
  std::string resources_root;
  // Folder of the user defaults file. Empty: $XDG_CONFIG_HOME/corvala, or
  // $HOME/.config/corvala.
  std::string config_dir;
  // Font family that every font of the toolkit draws with.
  std::string font_family = "DejaVu Sans";
};

// Returns true iff the system version in force is `version` or later; the
// toolkit's classes answer respondsToSelector for methods that came with a
// version by it.
bool SystemVersionIsAtLeast(const std::string& version);

// Returns the folder that holds the user defaults file.
std::string ResolvedConfigDir();
// Returns the resources folder.
std::string ResolvedResourcesRoot();

#endif  // PLATFORM_UIKIT_PLATFORM_SETTINGS_H_
