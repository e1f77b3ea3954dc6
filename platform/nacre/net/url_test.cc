/*
 * Runs Url::FromEncoded over a table of accepted and refused addresses and compares the validity
 * flag and the stored parts with the expected ones.
 */
#include "platform/nacre/net/url.h"

#include "gtest/gtest.h"

namespace nacre {
namespace {

TEST(Url, AcceptsAbsoluteHttpAndHttpsAddressesOnly) {
  struct Case {
    const char* encoded;
    bool valid;
    const char* scheme;
    const char* host;
  };
  const Case kCases[] = {
      {"https://log.corvala.invalid/log", true, "https", "log.corvala.invalid"},
      {"http://127.0.0.1:8080/a%20b?q=1", true, "http", "127.0.0.1"},
      {"HTTPS://Example.TEST/", true, "https", "Example.TEST"},
      {"https://[::1]:443/log", true, "https", "[::1]"},
      {"ftp://example.test/file", false, "", ""},
      {"file:///etc/passwd", false, "", ""},
      {"/log", false, "", ""},
      {"https://", false, "", ""},
      {"https://exa mple.test/", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.encoded);
    const Url url = Url::FromEncoded(c.encoded);
    EXPECT_EQ(url.IsValid(), c.valid);
    EXPECT_EQ(url.GetEncoded(), c.valid ? c.encoded : "");
    EXPECT_EQ(url.GetScheme(), c.scheme);
    EXPECT_EQ(url.GetHost(), c.host);
  }
  EXPECT_FALSE(Url().IsValid());
}

}  // namespace
}  // namespace nacre
