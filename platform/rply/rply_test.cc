/*
 * Writes small PLY files to disk, runs them through the public calls in their required order
 * (open, header, callback registration, body, close) and compares what the callbacks received with
 * what the file holds. One table of rows feeds both the binary bodies and the expected calls,
 * while the ASCII body spells the same values by hand, so a change to the table must be carried
 * into that text too. Callbacks find their target through the user pointer, a call list or counter
 * owned by the test, which must outlive the body read.
 */
#include "platform/rply/rply.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Writes `contents` to a fresh file and removes it afterwards.
class TempFile {
 public:
  explicit TempFile(const std::string& contents) {
    // Tests run in parallel processes: the process id keeps paths apart.
    static int counter = 0;
    // The counter separates files made within one process, where the process id is the same.
    path_ = testing::TempDir() + "/rply_test_" + std::to_string(getpid()) +
            "_" + std::to_string(counter++) + ".ply";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// One callback call as seen by the test.
struct Call {
  // The tag given at registration; it tells which property a call belongs to.
  long idata;
  long value_index;
  double value;
  // Values are compared exactly, without tolerance. A NaN would never match, so tests that expect
  // one must check it separately.
  bool operator==(const Call& other) const {
    return idata == other.idata && value_index == other.value_index &&
           value == other.value;
  }
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
  return out << "{" << call.idata << ", " << call.value_index << ", "
             << call.value << "}";
}

// Appends the current value to the list behind the user pointer, which must be a
// std::vector<Call>. Returns 1 so that the read goes on.
int Record(p_ply_argument argument) {
  void* pdata;
  long idata;
  ply_get_argument_user_data(argument, &pdata, &idata);
  long value_index;
  ply_get_argument_property(argument, nullptr, nullptr, &value_index);
  static_cast<std::vector<Call>*>(pdata)->push_back(
      {idata, value_index, ply_get_argument_value(argument)});
  return 1;
}

// Counts its calls in the int behind the user pointer, which must start at 0: the first call
// compares 1 < 2 and goes on, the second compares 2 < 2 and aborts.
int AbortOnSecond(p_ply_argument argument) {
  void* pdata;
  ply_get_argument_user_data(argument, &pdata, nullptr);
  return ++*static_cast<int*>(pdata) < 2;
}

// Follows the format line in all three encodings. It has a comment with no text and an obj_info
// line that must not be listed as a comment, and it names types in both styles, int and int32.
const char kHeaderTail[] =
    "comment first words\n"
    "comment\n"
    "obj_info not a comment\n"
    "element thing 2\n"
    "property char a\n"
    "property uchar b\n"
    "property short c\n"
    "property ushort d\n"
    "property int e\n"
    "property uint f\n"
    "property float g\n"
    "property double h\n"
    "property list uchar int l\n"
    "element other 1\n"
    "property int32 z\n"
    "end_header\n";

// One instance of `thing`. The fields have the widths and the order of the header's properties,
// since the binary writer emits them as they stand.
struct Row {
  int8_t a;
  uint8_t b;
  int16_t c;
  uint16_t d;
  int32_t e;
  uint32_t f;
  float g;
  double h;
  std::vector<int32_t> l;
};

// The integers sit at the ends of their ranges, so a wrong sign or width changes the value. The
// second row has an empty list, which yields a length call and no entries.
const Row kRows[] = {
    {-128,
     255,
     -32768,
     65535,
     -2147483647 - 1,
     4294967295u,
     1.5f,
     -0.25,
     {7, -8}},
    {127, 0, 32767, 0, 2147483647, 0, -3.0e-5f, 1e300, {}},
};

// Appends the bytes of `value`, reversed for big-endian. The order in memory is taken to be
// little-endian: int32_t 42 gives 2A 00 00 00, or 00 00 00 2A when reversed.
template <typename T>
void PutBinary(T value, bool big_endian, std::string* out) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) {
    out->push_back(
        static_cast<char>(bytes[big_endian ? sizeof(T) - 1 - i : i]));
  }
}

// Builds the header and then the body with no padding or separators, so each value must be written
// with exactly the width its property declares.
std::string BinaryFile(bool big_endian) {
  std::string file =
      std::string("ply\nformat ") +
      (big_endian ? "binary_big_endian" : "binary_little_endian") + " 1.0\n" +
      kHeaderTail;
  for (const Row& r : kRows) {
    PutBinary(r.a, big_endian, &file);
    PutBinary(r.b, big_endian, &file);
    PutBinary(r.c, big_endian, &file);
    PutBinary(r.d, big_endian, &file);
    PutBinary(r.e, big_endian, &file);
    PutBinary(r.f, big_endian, &file);
    PutBinary(r.g, big_endian, &file);
    PutBinary(r.h, big_endian, &file);
    // The header declares the list length as uchar, so the size is narrowed to one byte; a list in
    // the table must stay below 256 entries.
    PutBinary(static_cast<uint8_t>(r.l.size()), big_endian, &file);
    for (int32_t v : r.l) PutBinary(v, big_endian, &file);
  }
  PutBinary(int32_t{42}, big_endian, &file);
  return file;
}

// Holds the values of kRows as text and varies the layout on purpose: CRLF line ends, a tab, a
// plus sign, a blank line, and a last word that ends with the file instead of a line feed.
std::string AsciiFile() {
  return std::string("ply\r\nformat ascii 1.0\r\n") + kHeaderTail +
         "-128 255 -32768 65535 -2147483648 4294967295 1.5 -0.25 2 7 -8\n"
         "127\t0 32767 0 +2147483647 0 -3.0e-5 1e300 0\n\n 42";
}

// Lists the calls in file order. The first row gives 8 scalars, a length and 2 entries, the second
// 8 scalars and a length, and `other` one value: 11 + 9 + 1 = 21 calls.
std::vector<Call> WantCalls() {
  std::vector<Call> calls;
  for (const Row& r : kRows) {
    // A double holds each of these types exactly, so exact comparison works. For g the float is
    // widened, so the ASCII reader has to round -3.0e-5 to float as well to match.
    const double values[] = {double(r.a), double(r.b), double(r.c), double(r.d),
                             double(r.e), double(r.f), double(r.g), r.h};
    for (long i = 0; i < 8; ++i) calls.push_back({i, 0, values[i]});
    calls.push_back({8, -1, double(r.l.size())});
    for (size_t j = 0; j < r.l.size(); ++j) {
      calls.push_back({8, long(j), double(r.l[j])});
    }
  }
  calls.push_back({9, 0, 42});
  return calls;
}

TEST(Rply, ReadsEveryTypeInEveryEncoding) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case kCases[] = {{"ascii", AsciiFile()},
                         {"little endian", BinaryFile(false)},
                         {"big endian", BinaryFile(true)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.file);
    p_ply ply = ply_open(file.path(), nullptr);
    ASSERT_NE(ply, nullptr);
    ASSERT_EQ(ply_read_header(ply), 1);

    std::vector<std::string> comments;
    // Each returned pointer is the cursor for the next call, so it is passed back as received, not
    // as a copy of the text.
    for (const char* comment = ply_get_next_comment(ply, nullptr);
         comment != nullptr; comment = ply_get_next_comment(ply, comment)) {
      comments.push_back(comment);
    }
    EXPECT_EQ(comments, (std::vector<std::string>{"first words", ""}));

    std::vector<Call> calls;
    const char* kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h", "l"};
    // The index doubles as the tag, so the order of kNames must agree with the tags in WantCalls.
    // The result 2 is the instance count of `thing`.
    for (long i = 0; i < 9; ++i) {
      EXPECT_EQ(ply_set_read_cb(ply, "thing", kNames[i], Record, &calls, i), 2);
    }
    EXPECT_EQ(ply_set_read_cb(ply, "other", "z", Record, &calls, 9), 1);
    EXPECT_EQ(ply_set_read_cb(ply, "thing", "missing", Record, &calls, 0), 0);
    EXPECT_EQ(ply_set_read_cb(ply, "missing", "a", Record, &calls, 0), 0);
    EXPECT_EQ(ply_read(ply), 1);
    EXPECT_EQ(calls, WantCalls());
    EXPECT_EQ(ply_close(ply), 1);
  }
}

// Binary data has no separators, so 42 arrives only if the reader steps over the exact size of
// every unregistered value, including a list of 8 bytes in the first row and none in the second.
TEST(Rply, UnregisteredPropertiesAreSkipped) {
  TempFile file(BinaryFile(false));
  p_ply ply = ply_open(file.path(), nullptr);
  ASSERT_EQ(ply_read_header(ply), 1);
  std::vector<Call> calls;
  ply_set_read_cb(ply, "other", "z", Record, &calls, 5);
  EXPECT_EQ(ply_read(ply), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{5, 0, 42}}));
  ply_close(ply);
}

TEST(Rply, RejectsMalformedHeaders) {
  // Each entry breaks one rule, such as a repeated format line, a property before any element, a
  // count that is negative, too large or followed by a letter, a float list length, or a missing
  // end_header.
  const char* kHeaders[] = {
      "",
      "plyx\nformat ascii 1.0\nend_header\n",
      "ply\nend_header\n",
      "ply\nformat ascii 2.0\nend_header\n",
      "ply\nformat cobol 1.0\nend_header\n",
      "ply\nformat ascii 1.0\nformat ascii 1.0\nend_header\n",
      "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
      "ply\nformat ascii 1.0\nelement v -1\nend_header\n",
      "ply\nformat ascii 1.0\nelement v 99999999999999999999999\nend_header\n",
      "ply\nformat ascii 1.0\nelement v 1x\nend_header\n",
      "ply\nformat ascii 1.0\nelement v 1\nproperty int128 x\nend_header\n",
      ("ply\nformat ascii 1.0\nelement v 1\nproperty list float int x\n"
       "end_header\n"),
      "ply\nformat ascii 1.0\nelement v 1\nproperty float\nend_header\n",
      "ply\nformat ascii 1.0\nbogus line\nend_header\n",
      "ply\nformat ascii 1.0\nelement v 1\n",
  };
  for (const char* header : kHeaders) {
    SCOPED_TRACE(header);
    TempFile file(header);
    p_ply ply = ply_open(file.path(), nullptr);
    // Opening does not look at the contents: even the empty file yields a handle, and the failure
    // comes from the header read.
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(ply_read_header(ply), 0);
    ply_close(ply);
  }
}

TEST(Rply, RejectsMalformedBodies) {
  const std::string kAsciiHeader =
      "ply\nformat ascii 1.0\nelement v 2\nproperty uchar a\n"
      "property list uchar float l\nend_header\n";
  const std::string kBinaryHeader =
      "ply\nformat binary_little_endian 1.0\nelement v 2\nproperty uchar a\n"
      "property list uchar float l\nend_header\n";
  // The headers here are valid, so the failure must come from the body. Binary bodies pass an
  // explicit length because they contain zero bytes, at which a plain literal would end. In the
  // second of them the list announces one float but only 3 of its 4 bytes follow.
  const std::string kBodies[] = {
      kAsciiHeader + "1 0\n",          // One instance short.
      kAsciiHeader + "1 0\n2 2 1.0",   // List entry missing.
      kAsciiHeader + "1 0\n256 0",     // Out of range for uchar.
      kAsciiHeader + "1 0\n1.5 0",     // Not an integer.
      kAsciiHeader + "1 0\nx 0",       // Not a number.
      kAsciiHeader + "1 0\n1 1 2.0f",  // Trailing characters.
      kAsciiHeader + "1 -1\n1 0",      // Negative list length.
      kBinaryHeader + std::string("\x01\x00\x02", 3),  // Truncated.
      kBinaryHeader + std::string("\x01\x01\x00\x00\x80", 5),
      // A length of 2^31, beyond a 32-bit long.
      "ply\nformat binary_little_endian 1.0\nelement v 2\nproperty uchar a\n"
      "property list uint float l\nend_header\n" +
          std::string("\x01\x00\x00\x00\x80\x00\x00\x80\x3f", 9),
  };
  for (const std::string& body : kBodies) {
    SCOPED_TRACE(body);
    TempFile file(body);
    p_ply ply = ply_open(file.path(), nullptr);
    ASSERT_EQ(ply_read_header(ply), 1);
    std::vector<Call> calls;
    // Only `a` is registered, yet several bodies are wrong in `l`: values without a callback are
    // still checked.
    ply_set_read_cb(ply, "v", "a", Record, &calls, 0);
    EXPECT_EQ(ply_read(ply), 0);
    ply_close(ply);
  }
}

TEST(Rply, ReadsAsciiFloatingPointWordsWholeOrNotAtAll) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* word;
    bool accepted;
    // Ignored when the word is not accepted.
    double value;
  };
  // Overflow becomes infinity and underflow 0, and neither is an error. Hexadecimal forms are
  // refused although strtod would take them, and so is a word of which only the front is a number,
  // such as 1e or 1.5. with its second point.
  const Case kCases[] = {
      {"1.5", true, 1.5},
      {"+2", true, 2},
      {"-.5", true, -0.5},
      {"7.", true, 7},
      {"1E3", true, 1000},
      {"0.1", true, 0.1},
      {"1e400", true, kInf},
      {"-1e400", true, -kInf},
      {"1e-400", true, 0},
      {"inf", true, kInf},
      {"-Infinity", true, -kInf},
      {"nan", true, kNan},
      {"0x10", false, 0},
      {"0x1p3", false, 0},
      {"++1", false, 0},
      {"1e", false, 0},
      {".", false, 0},
      {"1,5", false, 0},
      {"1.5.", false, 0},
      {"e5", false, 0},
      {"-", false, 0},
      {"infx", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    TempFile file(std::string("ply\nformat ascii 1.0\nelement v 1\n"
                              "property double a\nend_header\n") +
                  c.word + "\n");
    p_ply ply = ply_open(file.path(), nullptr);
    ASSERT_EQ(ply_read_header(ply), 1);
    std::vector<Call> calls;
    ply_set_read_cb(ply, "v", "a", Record, &calls, 0);
    EXPECT_EQ(ply_read(ply), c.accepted ? 1 : 0);
    if (c.accepted) {
      ASSERT_EQ(calls.size(), 1u);
      // NaN is unequal to itself, so EXPECT_EQ could not pass here.
      if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(calls[0].value));
      } else {
        EXPECT_EQ(calls[0].value, c.value);
      }
    }
    ply_close(ply);
  }
}

// An element without properties has no data in the body, so the 7 belongs to `v`. A reader that
// stepped through the largest possible count of instances would not finish.
TEST(Rply, ElementsWithoutPropertiesTakeNoTime) {
  TempFile file("ply\nformat ascii 1.0\nelement nothing " +
                std::to_string(std::numeric_limits<long>::max()) +
                "\nelement v 1\nproperty uchar a\nend_header\n7\n");
  p_ply ply = ply_open(file.path(), nullptr);
  ASSERT_EQ(ply_read_header(ply), 1);
  std::vector<Call> calls;
  ply_set_read_cb(ply, "v", "a", Record, &calls, 0);
  EXPECT_EQ(ply_read(ply), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{0, 0, 7}}));
  ply_close(ply);
}

// `a` comes once per row, so the abort happens at the start of the second row and no third call
// follows.
TEST(Rply, CallbackReturningZeroAbortsTheRead) {
  TempFile file(AsciiFile());
  p_ply ply = ply_open(file.path(), nullptr);
  ASSERT_EQ(ply_read_header(ply), 1);
  int calls = 0;
  ply_set_read_cb(ply, "thing", "a", AbortOnSecond, &calls, 0);
  EXPECT_EQ(ply_read(ply), 0);
  EXPECT_EQ(calls, 2);
  ply_close(ply);
}

TEST(Rply, ReportsFailuresThroughTheErrorCallback) {
  // The callback is a plain function pointer, to which only a lambda without captures converts. A
  // static variable can be used without capturing it.
  static std::vector<std::string>* messages;
  std::vector<std::string> seen;
  messages = &seen;
  const auto on_error = [](p_ply, const char* message) {
    messages->push_back(message);
  };
  EXPECT_EQ(ply_open("/nonexistent/file.ply", on_error), nullptr);
  TempFile file("not ply\n");
  p_ply ply = ply_open(file.path(), on_error);
  EXPECT_EQ(ply_read_header(ply), 0);
  ply_close(ply);
  // One message for the failed open and one for the header.
  EXPECT_EQ(seen.size(), 2u);
}

// Leading zeros do not change the value, so the result stays exactly 1.5 however long the word is;
// a word cut among the zeros would give 0. The word also ends at the end of the file.
TEST(Rply, ReadsWordsLongerThanTheBuffer) {
  const std::string zeros(200000, '0');
  TempFile file(
      "ply\nformat ascii 1.0\nelement v 1\nproperty double a\n"
      "end_header\n" +
      zeros + "1.5");
  p_ply ply = ply_open(file.path(), nullptr);
  ASSERT_EQ(ply_read_header(ply), 1);
  std::vector<Call> calls;
  ply_set_read_cb(ply, "v", "a", Record, &calls, 0);
  EXPECT_EQ(ply_read(ply), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{0, 0, 1.5}}));
  ply_close(ply);
}

// Header comment lines that take exactly `bytes` bytes, none longer than
// 16000 bytes with its line feed. REQUIRES: `bytes` is 0 or at least 10.
std::string CommentLines(size_t bytes) {
  std::string lines;
  while (bytes > 0) {
    // A full line is taken only while more than 16010 bytes remain, which leaves at least 11 for
    // the next. Otherwise the rest forms the last line, at most 16010 bytes and still below the
    // line limit.
    size_t line = bytes > 16010 ? 16000 : bytes;
    bytes -= line;
    // The 9 bytes are the 8 of "comment " and the line feed.
    lines += "comment " + std::string(line - 9, 'c') + "\n";
  }
  return lines;
}

TEST(Rply, BoundsHeaderLinesAndTheHeader) {
  const std::string kStart = "ply\nformat ascii 1.0\n";
  const std::string kEnd = "end_header\n";
  // 21 + 11 = 32 bytes, so the comments may fill 1048576 - 32 = 1048544 bytes before the header
  // passes its limit.
  const size_t kFixed = kStart.size() + kEnd.size();
  struct Case {
    const char* name;
    std::string header;
    int read;
  };
  // At the line limit the sum is 8 + 16375 + 1 = 16384 bytes. One more character, or a carriage
  // return before the line feed, makes 16385 and fails.
  const Case kCases[] = {
      {"line at the limit",
       kStart + "comment " + std::string(kPlyMaxHeaderLineBytes - 9, 'c') +
           "\n" + kEnd,
       1},
      {"line one past the limit",
       kStart + "comment " + std::string(kPlyMaxHeaderLineBytes - 8, 'c') +
           "\n" + kEnd,
       0},
      {"carriage return counts",
       kStart + "comment " + std::string(kPlyMaxHeaderLineBytes - 9, 'c') +
           "\r\n" + kEnd,
       0},
      {"line without end", kStart + "comment " + std::string(100000, 'c'), 0},
      {"header at the limit",
       kStart + CommentLines(kPlyMaxHeaderBytes - kFixed) + kEnd, 1},
      {"header one past the limit",
       kStart + CommentLines(kPlyMaxHeaderBytes - kFixed + 1) + kEnd, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.header);
    p_ply ply = ply_open(file.path(), nullptr);
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(ply_read_header(ply), c.read);
    ply_close(ply);
  }
}

// /dev/zero opens but delivers zero bytes without end or line feed, so the header read has to stop
// by itself. A directory is already refused by ply_open.
TEST(Rply, EndlessInputAndDirectoriesFail) {
  p_ply ply = ply_open("/dev/zero", nullptr);
  ASSERT_NE(ply, nullptr);
  EXPECT_EQ(ply_read_header(ply), 0);
  ply_close(ply);
  EXPECT_EQ(ply_open("/", nullptr), nullptr);
}

}  // namespace
