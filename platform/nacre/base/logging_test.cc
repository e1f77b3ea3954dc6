/*
 * Exercises the log macros end to end: a test installs a sink, or none, runs statements and looks
 * at what was delivered. Lines that are not fatal are read back from a ScopedLogCapture. Fatal
 * ones end the process, so they run in death-test children whose stderr is matched against a
 * regular expression. The sink is shared by the whole process, so a test that replaces it in the
 * parent puts the earlier one back.
 */
#include "platform/nacre/base/logging.h"

#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace nacre {
namespace {

using Entry = ScopedLogCapture::Entry;

TEST(Logging, DeliversLinesWithTheirSeverity) {
  ScopedLogCapture capture;
  LOG(INFO) << "Num tiles " << 4 << " x " << 2;
  LOG(WARNING) << "warning";
  LOG(ERROR) << "error";

  const std::vector<Entry> entries = capture.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].severity, LogSeverity::kInfo);
  EXPECT_EQ(entries[0].message, "Num tiles 4 x 2");
  EXPECT_EQ(entries[1].severity, LogSeverity::kWarning);
  EXPECT_EQ(entries[2].severity, LogSeverity::kError);
  EXPECT_EQ(static_cast<int>(LogSeverity::kInfo), 0);
  EXPECT_EQ(static_cast<int>(LogSeverity::kWarning), 1);
  EXPECT_EQ(static_cast<int>(LogSeverity::kError), 2);
  EXPECT_EQ(static_cast<int>(LogSeverity::kFatal), 3);
}

TEST(Logging, WithoutSinkDropsLinesAndSkipsTheirOperands) {
  LogSink* previous = SetLogSink(nullptr);
  int evaluations = 0;
  auto count = [&evaluations] { return ++evaluations; };
  // With no sink the conditional inside the macro takes its void branch, so count is not called
  // and evaluations stays 0.
  LOG(ERROR) << count();
  EXPECT_EQ(evaluations, 0);
  SetLogSink(previous);
}

TEST(Logging, CaptureRestoresThePreviousSink) {
  ScopedLogCapture outer;
  {
    ScopedLogCapture inner;
    LOG(INFO) << "inner";
    EXPECT_TRUE(inner.Contains(LogSeverity::kInfo, "inner"));
  }
  LOG(INFO) << "outer";
  // The destructor of inner has put outer back. A line goes to the installed sink alone, not down
  // a chain, so outer holds one entry and not two.
  EXPECT_EQ(GetLogSink(), &outer);
  ASSERT_EQ(outer.entries().size(), 1u);
  EXPECT_EQ(outer.entries()[0].message, "outer");
}

TEST(Logging, CaptureTakesLinesFromManyThreads) {
  ScopedLogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) LOG(INFO) << "line";
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(capture.entries().size(), 400u);
}

TEST(Logging, PassingChecksLogNothing) {
  ScopedLogCapture capture;
  int calls = 0;
  CHECK(++calls == 1);
  CHECK_NE(1, 2);
  // The operands may differ in type: CheckOp takes each side by its own template parameter, and
  // the comparison functors are transparent.
  CHECK_EQ(std::string("a"), "a");
  CHECK_LT(1, 2);
  CHECK_LE(2, 2);
  CHECK_GT(3, 2);
  CHECK_GE(3, 3);
  EXPECT_EQ(calls, 1);  // The condition is evaluated exactly once.
  EXPECT_TRUE(capture.entries().empty());
}

// A failing check hands its exact text to the sink at fatal severity, then
// aborts. The death-test child prints what its capture saw, so the parent can
// match the exact line.
class PrintingSink : public LogSink {
 public:
  void Send(LogSeverity severity, const char*, int,
            std::string_view message) override {
    // The brackets mark both ends of the message, so a lost or added line break fails the match.
    // CHECK(false) with " detail" arrives as [3|CHECK "false" detail].
    fprintf(stderr, "[%d|%.*s]", static_cast<int>(severity),
            static_cast<int>(message.size()), message.data());
  }
};

TEST(LoggingDeathTest, FailedChecksAbortWithExactTexts) {
  // The threadsafe style runs the test binary afresh for the child, which suits a process where
  // other tests have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  PrintingSink sink;
  struct Case {
    std::function<void()> failing;
    const char* expected;  // A regular expression of the delivered line.
  };
  // Comparison checks end their text with a line break while CHECK and LOG do not, so only the
  // comparison patterns have one before the closing bracket.
  const Case kCases[] = {
      {[] { CHECK(1 + 1 == 3); }, R"(\[3\|CHECK "1 \+ 1 == 3"\])"},
      {[] { CHECK(false) << " detail"; }, R"(\[3\|CHECK "false" detail\])"},
      {[] {
         int a = 7;
         CHECK_NE(a, 7);
       },
       "\\[3\\|CHECK \"\\(a\\) != \\(7\\)\"\\(7 != 7\\)\n\\]"},
      {[] { CHECK_EQ(1, 2); },
       "\\[3\\|CHECK \"\\(1\\) == \\(2\\)\"\\(1 == 2\\)\n\\]"},
      {[] { CHECK_LT(5, 2); },
       "\\[3\\|CHECK \"\\(5\\) < \\(2\\)\"\\(5 < 2\\)\n\\]"},
      {[] { LOG(FATAL) << "fatal"; }, R"(\[3\|fatal\])"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_DEATH(
        {
          SetLogSink(&sink);
          c.failing();
        },
        c.expected);
  }
}

TEST(LoggingDeathTest, FatalAbortsEvenWithoutSink) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern matches whatever the child prints, so the test asks only that the child
  // dies.
  EXPECT_DEATH(
      {
        SetLogSink(nullptr);
        CHECK(false);
      },
      "");
}

}  // namespace
}  // namespace nacre
