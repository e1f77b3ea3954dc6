#include "platform/kit/info/platform_info.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "platform/nacre/base/mutex.h"

namespace lumo {
namespace {

// The values the host application set, for every PlatformInfo made later.
struct HostValueStore {
  nacre::Mutex mutex;
  PlatformInfo::Values values GUARDED_BY(mutex);
};

HostValueStore& HostValues() {
  static HostValueStore store;
  return store;
}

std::string Trimmed(const std::string& text) {
  const char* const kSpace = " \t\r\n";
  const size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

// Returns the first line of the file at `path`, trimmed; empty when the file
// cannot be read.
std::string ReadFirstLine(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return Trimmed(line);
}

// Returns the value of `key` in the operating system's release file (lines of
// KEY=value, the value optionally quoted); empty when absent.
std::string ReadOsRelease(const std::string& key) {
  std::ifstream file("/etc/os-release");
  std::string line;
  while (std::getline(file, line)) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = Trimmed(line.substr(key.size() + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return std::string();
}

// The locale name that governs messages: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG.
std::string MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return std::string();
}

// Splits a locale name of the form language[_territory][.codeset][@modifier]
// into its language and territory. "C" and "POSIX" have neither.
void SplitLocale(const std::string& locale, std::string* language,
                 std::string* country) {
  language->clear();
  country->clear();
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return;
  const size_t underscore = name.find('_');
  *language = name.substr(0, underscore);
  if (underscore != std::string::npos) *country = name.substr(underscore + 1);
}

PlatformInfo::Values ReadSystemValues() {
  PlatformInfo::Values values;
  values.application_name = program_invocation_short_name;
  values.manufacturer = ReadFirstLine("/sys/class/dmi/id/sys_vendor");
  values.model = ReadFirstLine("/sys/class/dmi/id/product_name");
  values.sdk_version = ReadOsRelease("VERSION_ID");
  utsname system;
  if (uname(&system) == 0) {
    values.fingerprint = ReadOsRelease("ID") + "/" + values.sdk_version + "/" +
                         system.machine + ":" + system.release;
  }
  SplitLocale(MessagesLocale(), &values.language, &values.country);
  return values;
}

void Override(std::string* value, const std::string& host_value) {
  if (!host_value.empty()) *value = host_value;
}

}  // namespace

PlatformInfo::PlatformInfo() : values_(ReadSystemValues()) {
  HostValueStore& store = HostValues();
  nacre::MutexLock lock(&store.mutex);
  const Values& host = store.values;
  Override(&values_.application_name, host.application_name);
  Override(&values_.application_package, host.application_package);
  Override(&values_.application_version, host.application_version);
  if (host.client_type != kUnknown) values_.client_type = host.client_type;
  Override(&values_.manufacturer, host.manufacturer);
  Override(&values_.model, host.model);
  Override(&values_.fingerprint, host.fingerprint);
  Override(&values_.country, host.country);
  Override(&values_.language, host.language);
  Override(&values_.sdk_version, host.sdk_version);
}

PlatformInfo::PlatformInfo(Values values) : values_(std::move(values)) {}

void PlatformInfo::SetHostValues(const Values& values) {
  HostValueStore& store = HostValues();
  nacre::MutexLock lock(&store.mutex);
  store.values = values;
}

}  // namespace lumo
