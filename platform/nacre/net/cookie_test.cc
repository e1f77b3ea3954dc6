#include "platform/nacre/net/cookie.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"

namespace nacre {
namespace {

TEST(Cookie, FindReadsTheLastValidValueSetForTheName) {
  struct Case {
    const char* name;
    ResponseInfo::Headers headers;
    const char* want;
  };
  // Each row searches for NID. A later value that is malformed leaves "good" in place, whereas a
  // later empty value is valid and replaces "old".
  const Case kCases[] = {
      {"no headers", {}, ""},
      {"plain", {{"Set-Cookie", "NID=abc123; Path=/; HttpOnly"}}, "abc123"},
      {"field name in any case", {{"set-cookie", "NID=v1"}}, "v1"},
      {"spaces around name and value",
       {{"Set-Cookie", "  NID =  v2 ; x"}},
       "v2"},
      {"other cookie", {{"Set-Cookie", "SID=zzz"}}, ""},
      {"cookie name is case-sensitive", {{"Set-Cookie", "nid=zzz"}}, ""},
      {"not a Set-Cookie field",
       {{"Cookie", "NID=zzz"}, {"X-NID", "NID=q"}},
       ""},
      {"among others, last wins",
       {{"Set-Cookie", "SID=1"},
        {"Set-Cookie", "NID=first"},
        {"Content-Type", "x"},
        {"Set-Cookie", "NID=second; Max-Age=100"}},
       "second"},
      {"quoted value kept as sent", {{"Set-Cookie", "NID=\"q=1\""}}, "\"q=1\""},
      {"value with a space is rejected",
       {{"Set-Cookie", "NID=good"}, {"Set-Cookie", "NID=a b"}},
       "good"},
      {"value with a line break is rejected",
       {{"Set-Cookie", "NID=x\r\nInjected: 1"}},
       ""},
      {"value with a comma is rejected", {{"Set-Cookie", "NID=a,b"}}, ""},
      {"empty value", {{"Set-Cookie", "NID=old"}, {"Set-Cookie", "NID="}}, ""},
      {"no equals sign", {{"Set-Cookie", "NID"}}, ""},
      {"oversized value",
       {{"Set-Cookie", "NID=" + std::string(Cookie::kMaxValueBytes + 1, 'a')}},
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cookie::Find(c.headers, "NID"), c.want);
  }
}

// A fresh directory for the cookie file.
class CookieFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    dir_ = temp_.path();
    path_ = dir_ + "/prefs";
  }

  std::string FileContents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFileContents(const std::string& contents) const {
    std::ofstream(path_, std::ios::binary) << contents;
  }
  std::vector<std::string> DirectoryEntries() const { return temp_.Names(); }

  const base_testing::ScopedTempDir temp_{"cookie_test."};
  std::string dir_;
  std::string path_;
};

TEST_F(CookieFileTest, SetKeepsTheValueInAPrivateFileThatANewCookieReads) {
  EXPECT_EQ(Cookie(path_).Get(), "");
  {
    Cookie cookie(path_);
    EXPECT_TRUE(cookie.Set("first"));
    // The second Set replaces an existing file, so the checks below also cover the rename over an
    // old value.
    EXPECT_TRUE(cookie.Set("second-value"));
    EXPECT_EQ(cookie.Get(), "second-value");
  }
  EXPECT_EQ(FileContents(), "second-value");
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A single entry shows that no temporary file was left beside the cookie file.
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"prefs"});
  EXPECT_EQ(Cookie(path_).Get(), "second-value");
}

TEST_F(CookieFileTest, RejectsInvalidValuesAndIgnoresMalformedFiles) {
  Cookie cookie(path_);
  ASSERT_TRUE(cookie.Set("kept"));
  for (const std::string& bad :
       {std::string("a b"), std::string("x\ny"), std::string("semi;colon"),
        std::string(Cookie::kMaxValueBytes + 1, 'z')}) {
    SCOPED_TRACE(bad.substr(0, 16));
    EXPECT_FALSE(cookie.Set(bad));
    EXPECT_EQ(cookie.Get(), "kept");
    EXPECT_EQ(FileContents(), "kept");
  }
  // These bytes go to the file directly, bypassing Set. Even a trailing line break makes the file
  // malformed, because loading does not trim it.
  for (const std::string& malformed :
       {std::string("value\n"), std::string("two words"),
        std::string(Cookie::kMaxValueBytes + 1, 'z')}) {
    SCOPED_TRACE(malformed.substr(0, 16));
    WriteFileContents(malformed);
    ScopedLogCapture log;
    EXPECT_EQ(Cookie(path_).Get(), "");
    EXPECT_TRUE(log.Contains(LogSeverity::kWarning,
                             "Cookie: ignoring malformed file " + path_));
  }
}

TEST_F(CookieFileTest, AFailedWriteKeepsTheValueInMemoryAndNeverLogsIt) {
  // The parent directory does not exist, so creating the temporary file fails, after Set has
  // already stored the value in memory.
  const std::string path = dir_ + "/missing/prefs";
  Cookie cookie(path);
  ScopedLogCapture log;
  EXPECT_FALSE(cookie.Set("secret-token"));
  EXPECT_EQ(cookie.Get(), "secret-token");
  // Without an entry the loop below would pass without checking anything.
  ASSERT_FALSE(log.entries().empty());
  for (const ScopedLogCapture::Entry& entry : log.entries()) {
    EXPECT_NE(entry.message.find(path), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find("secret-token"), std::string::npos)
        << entry.message;
  }
}

TEST_F(CookieFileTest, ReadersSeeWholeValuesWhileAnotherThreadSets) {
  Cookie cookie(path_);
  // The lengths and letters differ, so a read that mixed the two values would equal neither.
  const std::string kValues[] = {std::string(300, 'a'), std::string(700, 'b')};
  ASSERT_TRUE(cookie.Set(kValues[0]));
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const std::string value = cookie.Get();
      ASSERT_TRUE(value == kValues[0] || value == kValues[1]);
    }
  });
  // The last pass has i = 49, and 49 % 2 is 1, so the file must end with the 700 letters b.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(cookie.Set(kValues[i % 2]));
  done = true;
  reader.join();
  EXPECT_EQ(FileContents(), kValues[1]);
}

}  // namespace
}  // namespace nacre
