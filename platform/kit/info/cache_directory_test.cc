/*
 * Checks, against the real file system, which base folder the path is built from and which
 * permissions the kit folder ends up with. The fixture redirects HOME into a temporary directory
 * and clears XDG_CACHE_HOME before each test, so the call under test stays away from the user's
 * own cache. Both variables are process-wide, so the tests rely on running one at a time.
 */
#include "platform/kit/info/cache_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"

namespace lumo {
namespace {

// A fresh directory that stands in for the user's home and cache folders.
class CacheDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    root_ = temp_.path();
    if (const char* home = std::getenv("HOME")) old_home_ = home;
    setenv("HOME", (root_ + "/home").c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
  }
  void TearDown() override { setenv("HOME", old_home_.c_str(), 1); }

  // The mask drops the file type bits that st_mode also carries, so a directory compares equal to
  // plain 0700.
  static mode_t ModeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }

  const nacre::base_testing::ScopedTempDir temp_{"cache_directory_test."};
  std::string root_;
  std::string old_home_;
};

TEST_F(CacheDirectoryTest, ChoosesTheCacheBaseAndCreatesAPrivateKitFolder) {
  struct Case {
    const char* xdg_cache_home;  // Relative to root_ when it starts with "/".
    const char* want;            // Relative to root_.
  };
  const Case kCases[] = {
      {nullptr, "/home/.cache/corvala"},
      {"", "/home/.cache/corvala"},
      {"relative/cache", "/home/.cache/corvala"},
      {"/xdg/deep/cache", "/xdg/deep/cache/corvala"},
  };
  // The first case creates the folder and the next two find it in place; both situations must end
  // in 0700.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.xdg_cache_home ? c.xdg_cache_home : "unset");
    if (c.xdg_cache_home == nullptr) {
      unsetenv("XDG_CACHE_HOME");
    } else if (c.xdg_cache_home[0] == '/') {
      setenv("XDG_CACHE_HOME", (root_ + c.xdg_cache_home).c_str(), 1);
    } else {
      setenv("XDG_CACHE_HOME", c.xdg_cache_home, 1);
    }
    const std::string path = GetInternalCacheDirectoryPath();
    EXPECT_EQ(path, root_ + c.want);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(ModeOf(path), 0700u);
  }
  unsetenv("XDG_CACHE_HOME");
}

TEST_F(CacheDirectoryTest, TakesGroupAndOtherAccessAwayFromAnExistingFolder) {
  const std::string path = root_ + "/home/.cache/corvala";
  std::filesystem::create_directories(path);
  // Set explicitly because the mode create_directories leaves depends on the umask; 0755 must
  // become 0700.
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  EXPECT_EQ(GetInternalCacheDirectoryPath(), path);
  EXPECT_EQ(ModeOf(path), 0700u);
}

}  // namespace
}  // namespace lumo
