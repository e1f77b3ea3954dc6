// What the kit reports about the device, the locale and the host application.
//
//   PlatformInfo::Values host;
//   host.application_name = "Gallery";
//   host.application_version = "2.1";
//   PlatformInfo::SetHostValues(host);  // before the objects that report it
//   PlatformInfo info;                  // system values, host values on top
//   info.GetLanguage();                 // "en" under LANG=en_US.UTF-8
#ifndef PLATFORM_KIT_INFO_PLATFORM_INFO_H_
#define PLATFORM_KIT_INFO_PLATFORM_INFO_H_

#include <string>

namespace lumo {

// A snapshot of the device, locale and application strings, taken at
// construction. On Linux the system gives the application name (the program's
// name), the manufacturer and model (DMI), the fingerprint and SDK version
// (the operating system's release file and the kernel) and the language and
// country (the locale of the environment: LC_ALL, LC_MESSAGES, then LANG);
// the host fills in what the system cannot tell, such as the package, the
// version and the client type, through SetHostValues.
// Thread safety: an object is immutable after construction and may be read
// from any thread; SetHostValues and construction may run on any thread.
class PlatformInfo {
 public:
  // The platform the kit runs on, as the host declares it.
  enum VrClientType {
    kUnknown = 0,
    kOndrel = 1,
    kIos = 2,
  };

  struct Values {
    std::string application_name;
    std::string application_package;
    std::string application_version;
    VrClientType client_type = kUnknown;
    std::string manufacturer;
    std::string model;
    std::string fingerprint;
    std::string country;
    std::string language;
    std::string sdk_version;
  };

  // Reads the system's values and applies the host's (see SetHostValues).
  PlatformInfo();
  // Reports exactly `values`.
  explicit PlatformInfo(Values values);

  // Sets the values that objects constructed from now on report in place of
  // the system's: each non-empty string and a client type other than kUnknown
  // replaces the system value. Replaces the previous host values as a whole.
  static void SetHostValues(const Values& values);

  const std::string& GetApplicationName() const {
    return values_.application_name;
  }
  const std::string& GetApplicationPackage() const {
    return values_.application_package;
  }
  const std::string& GetApplicationVersion() const {
    return values_.application_version;
  }
  VrClientType GetClientType() const { return values_.client_type; }
  const std::string& GetManufacturer() const { return values_.manufacturer; }
  const std::string& GetModel() const { return values_.model; }
  const std::string& GetFingerprint() const { return values_.fingerprint; }
  // The region part of the locale, such as "US"; empty when there is none.
  const std::string& GetCountry() const { return values_.country; }
  // The language part of the locale, such as "en"; empty for "C" and "POSIX".
  const std::string& GetLanguage() const { return values_.language; }
  const std::string& GetSdkVersion() const { return values_.sdk_version; }

 private:
  Values values_;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_INFO_PLATFORM_INFO_H_
