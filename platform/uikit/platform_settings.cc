/*
 * Holds the one settings object of the process and derives answers from it: a version test and two
 * folder paths, where an explicit setting wins over the environment or the program's location.
 */
#include "platform/uikit/platform_settings.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/uikit/ui_application.h"

PlatformSettings& PlatformSettings::Current() {
  static PlatformSettings* const settings = new PlatformSettings();
  return *settings;
}

bool SystemVersionIsAtLeast(const std::string& version) {
  // Equal versions count as reached: "8.0" against "8.0" is true, "7.1" against "8.0" false.
  return NSStringCompareNumeric(PlatformSettings::Current().system_version,
                                version) != NSOrderedAscending;
}

std::string ResolvedConfigDir() {
  const PlatformSettings& settings = PlatformSettings::Current();
  if (!settings.config_dir.empty()) return settings.config_dir;
  // An empty variable is treated like an unset one.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::string(xdg) + "/corvala";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/corvala";
}

std::string ResolvedResourcesRoot() {
  const PlatformSettings& settings = PlatformSettings::Current();
  if (!settings.resources_root.empty()) return settings.resources_root;
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return "resources";
  std::string program(path, static_cast<size_t>(length));
  // Keeps the final slash: "/opt/app/run" gives "/opt/app/resources".
  return program.substr(0, program.rfind('/') + 1) + "resources";
}
