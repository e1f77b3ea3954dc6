/*
 * Checks how system values, locale variables and host overrides combine in a PlatformInfo. Each
 * object takes its snapshot on construction, so the tests set the environment and host values
 * first and construct afterwards. Both are process-wide state: a scoped helper restores the
 * variables, and the host values are reset by hand.
 */
#include "platform/kit/info/platform_info.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace lumo {
namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because the pointer from getenv may not survive the
    // setenv below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A copy would restore the variable a second time, when it is destroyed.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* const name_;
  // Empty means the variable was unset, which is distinct from being set to an empty string.
  std::optional<std::string> old_;
};

TEST(PlatformInfo, ReadsLanguageAndCountryFromTheMessagesLocale) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* want_language;
    const char* want_country;
  };
  // "sr_RS@latin" is cut at the "@" and "C.UTF-8" at the dot, leaving "C", which has no language.
  // In the last case the two empty variables are passed over and LANG decides.
  const Case kCases[] = {
      {nullptr, nullptr, "en_US.UTF-8", "en", "US"},
      {nullptr, nullptr, "pt_BR", "pt", "BR"},
      {nullptr, nullptr, "de", "de", ""},
      {nullptr, nullptr, "sr_RS@latin", "sr", "RS"},
      {nullptr, nullptr, "haw_US.UTF-8", "haw", "US"},
      {nullptr, nullptr, "C.UTF-8", "", ""},
      {nullptr, nullptr, "POSIX", "", ""},
      {nullptr, nullptr, nullptr, "", ""},
      {nullptr, "fr_CA.UTF-8", "en_US.UTF-8", "fr", "CA"},
      {"ja_JP.UTF-8", "fr_CA.UTF-8", "en_US.UTF-8", "ja", "JP"},
      {"", "", "es_MX", "es", "MX"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                 (c.lc_messages ? c.lc_messages : "-") + " " +
                 (c.lang ? c.lang : "-"));
    ScopedEnv lc_all("LC_ALL", c.lc_all);
    ScopedEnv lc_messages("LC_MESSAGES", c.lc_messages);
    ScopedEnv lang("LANG", c.lang);
    PlatformInfo info;
    EXPECT_EQ(info.GetLanguage(), c.want_language);
    EXPECT_EQ(info.GetCountry(), c.want_country);
  }
}

TEST(PlatformInfo, HostValuesReplaceOnlyWhatTheyFillIn) {
  ScopedEnv lang("LANG", "en_US.UTF-8");
  ScopedEnv lc_all("LC_ALL", nullptr);
  ScopedEnv lc_messages("LC_MESSAGES", nullptr);
  // Taken before host values are set, as the baseline for the fields that the host leaves empty.
  const PlatformInfo system;
  // The system's name is that of the running program, so this holds only while the test binary is
  // called kit_info_test.
  EXPECT_EQ(system.GetApplicationName(), "kit_info_test");
  EXPECT_EQ(system.GetClientType(), PlatformInfo::kUnknown);

  PlatformInfo::Values host;
  host.application_package = "com.example.gallery";
  host.application_version = "2.1";
  host.client_type = PlatformInfo::kOndrel;
  host.language = "de";
  PlatformInfo::SetHostValues(host);
  const PlatformInfo info;
  // Resets the shared host values at once so that no other test sees them; `info` keeps its own
  // copy.
  PlatformInfo::SetHostValues(PlatformInfo::Values());

  EXPECT_EQ(info.GetApplicationName(), "kit_info_test");
  EXPECT_EQ(info.GetApplicationPackage(), "com.example.gallery");
  EXPECT_EQ(info.GetApplicationVersion(), "2.1");
  EXPECT_EQ(info.GetClientType(), PlatformInfo::kOndrel);
  EXPECT_EQ(info.GetLanguage(), "de");
  // The host gave a language but no country, so "US" from LANG remains beside "de".
  EXPECT_EQ(info.GetCountry(), "US");
  EXPECT_EQ(info.GetManufacturer(), system.GetManufacturer());
  EXPECT_EQ(info.GetModel(), system.GetModel());
  EXPECT_EQ(info.GetFingerprint(), system.GetFingerprint());
  EXPECT_EQ(info.GetSdkVersion(), system.GetSdkVersion());
  EXPECT_EQ(PlatformInfo().GetApplicationPackage(), "");
}

}  // namespace
}  // namespace lumo
