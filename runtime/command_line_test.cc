/*
 * Runs both forms of ParseCommandLine against flags defined here and checks the returned arguments
 * and the flag values. Cases with flags write to process-wide state, so those tests hold a
 * FlagSaver that puts the old values back when they end.
 */
#include "runtime/command_line.h"

#include <gflags/gflags.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

// gflags treats an undefined flag as an error, so the tests bring their own.
DEFINE_int32(command_line_test_count, 0, "A flag the tests set.");
DEFINE_string(command_line_test_name, "", "A flag the tests set.");
DEFINE_bool(command_line_test_verbose, false, "A flag the tests set.");

namespace lumo {
namespace {

using Args = std::vector<std::string>;

TEST(ParseCommandLine, SplitsTheStringAtWhiteSpaceOnly) {
  struct Case {
    const char* line;
    Args expected;
  };
  const Case kCases[] = {
      {"", {}},
      {"   ", {}},
      {" \t\n ", {}},
      {"one", {"one"}},
      {"one     two", {"one", "two"}},
      {"\tone\ntwo\r\n", {"one", "two"}},
      {"\"a phrase\" next", {"\"a", "phrase\"", "next"}},
      {"back\\ slash", {"back\\", "slash"}},
      {"UnusedVrAppPath", {"UnusedVrAppPath"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseCommandLine(std::string(c.line)), c.expected);
  }
}

TEST(ParseCommandLine, AppliesAndRemovesFlagsTheProcessDefines) {
  gflags::FlagSaver saver;
  // The three flags use three spellings: a value after an equals sign, a value as the next token,
  // and a bare boolean. "hello" is therefore consumed and does not come back as an argument.
  EXPECT_EQ(ParseCommandLine(std::string(
                "first --command_line_test_count=7 second "
                "--command_line_test_name hello --command_line_test_verbose "
                "third")),
            (Args{"first", "second", "third"}));
  EXPECT_EQ(FLAGS_command_line_test_count, 7);
  EXPECT_EQ(FLAGS_command_line_test_name, "hello");
  EXPECT_TRUE(FLAGS_command_line_test_verbose);
}

TEST(ParseCommandLine, CountAndVectorFormDropsTheProgramName) {
  gflags::FlagSaver saver;
  char program[] = "host";
  char first[] = "first";
  char flag[] = "--command_line_test_count=3";
  char second[] = "second";
  char* argv[] = {program, first, flag, second, nullptr};
  // The count of 4 leaves out the closing null.
  EXPECT_EQ(ParseCommandLine(4, argv), (Args{"first", "second"}));
  EXPECT_EQ(FLAGS_command_line_test_count, 3);

  char* only_program[] = {program, nullptr};
  EXPECT_EQ(ParseCommandLine(1, only_program), Args{});
  EXPECT_EQ(ParseCommandLine(0, only_program), Args{});
  EXPECT_EQ(ParseCommandLine(1, nullptr), Args{});
}

}  // namespace
}  // namespace lumo
