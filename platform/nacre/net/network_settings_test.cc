/*
 * Checks how settings are read from environment variables and how bad limits are replaced. The
 * first test gives all three limit variables the same text in each round, then compares the limits
 * and counts the warnings. It changes the environment of the whole process, so it unsets its
 * variables when done.
 */
#include "platform/nacre/net/network_settings.h"

#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

TEST(NetworkSettings, ReadsPositiveLimitsAndTheCaBundleFromTheEnvironment) {
  struct Case {
    const char* value;  // Of every limit variable; null unsets them.
    int64_t want;       // Expected for every limit; 0 means the default.
    bool warns;
  };
  const Case kCases[] = {
      {nullptr, 0, false}, {"", 0, false},
      {"250", 250, false}, {"0", 0, true},
      {"-5", 0, true},     {"12ms", 0, true},
      {"ten", 0, true},    {"99999999999999999999", 0, true},
  };
  // One variable per limit, so a rejected text must log three warnings, one from each.
  const char* const kNames[] = {"CORVALA_NET_CONNECT_TIMEOUT_MS",
                                "CORVALA_NET_TIMEOUT_MS",
                                "CORVALA_NET_MAX_BODY_BYTES"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    for (const char* name : kNames) {
      if (c.value == nullptr) {
        unsetenv(name);
      } else {
        // The last argument, 1, overwrites what the previous round left behind.
        setenv(name, c.value, 1);
      }
    }
    // Captures only the log entries of this round, as a new object is made each time.
    ScopedLogCapture log;
    const NetworkSettings settings = NetworkSettings::FromEnvironment();
    EXPECT_EQ(settings.connect_timeout_ms,
              c.want ? c.want : NetworkSettings::kDefaultConnectTimeoutMs);
    EXPECT_EQ(settings.total_timeout_ms,
              c.want ? c.want : NetworkSettings::kDefaultTotalTimeoutMs);
    EXPECT_EQ(settings.max_body_bytes,
              c.want ? c.want : NetworkSettings::kDefaultMaxBodyBytes);
    EXPECT_EQ(log.entries().size(), c.warns ? 3u : 0u);
  }
  for (const char* name : kNames) unsetenv(name);

  // The file need not exist: the path is only stored here, not opened.
  setenv("CORVALA_NET_CA_BUNDLE", "/tmp/test-ca.pem", 1);
  EXPECT_EQ(NetworkSettings::FromEnvironment().extra_ca_bundle,
            "/tmp/test-ca.pem");
  unsetenv("CORVALA_NET_CA_BUNDLE");
  EXPECT_EQ(NetworkSettings::FromEnvironment().extra_ca_bundle, "");
}

TEST(NetworkSettings, ValidatedReplacesNonPositiveLimitsByDefaults) {
  NetworkSettings settings;
  settings.connect_timeout_ms = 0;
  settings.total_timeout_ms = -1;
  // A positive limit must survive unchanged, however unusual, while 0 and -1 above give way to the
  // defaults.
  settings.max_body_bytes = 77;
  const NetworkSettings validated = settings.Validated();
  EXPECT_EQ(validated.connect_timeout_ms,
            NetworkSettings::kDefaultConnectTimeoutMs);
  EXPECT_EQ(validated.total_timeout_ms,
            NetworkSettings::kDefaultTotalTimeoutMs);
  EXPECT_EQ(validated.max_body_bytes, 77);
}

}  // namespace
}  // namespace nacre
