// Logging and invariant checks of the graphics and base library.
//
//   LOG(INFO) << "Num tiles " << x << " x " << y;   // severities INFO (0),
//   LOG(WARNING), LOG(ERROR), LOG(FATAL)             // WARNING (1), ERROR (2),
//                                                    // FATAL (3)
//   CHECK(task) << "optional detail";
//   CHECK_NE(a, b);   // also CHECK_EQ, CHECK_LT, CHECK_LE, CHECK_GT, CHECK_GE
//
// Every statement hands one finished line to the installed LogSink. With no
// sink installed (the shipped build) the line is dropped; a build with
// NACRE_LOG_TO_STDERR starts with a sink that prints to stderr. A failed CHECK
// logs at FATAL severity:
//   CHECK "<expression>"
//   CHECK "(<a>) != (<b>)"(<value of a> != <value of b>)\n
// and a FATAL statement aborts the process once its line has been delivered.
//
// Thread safety: LOG and CHECK may be used from any thread. SetLogSink may be
// called at any time; a sink must be thread-safe and outlive its installation.
#ifndef PLATFORM_NACRE_BASE_LOGGING_H_
#define PLATFORM_NACRE_BASE_LOGGING_H_

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nacre/base/mutex.h"

namespace nacre {

enum class LogSeverity : int {
  kInfo = 0,
  kWarning = 1,
  kError = 2,
  kFatal = 3,
};

// Receives finished log lines. `message` has no trailing line break unless the
// statement wrote one.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Send(LogSeverity severity, const char* file, int line,
                    std::string_view message) = 0;
};

// Installs `sink` (nullptr drops every line) and returns the previous sink.
LogSink* SetLogSink(LogSink* sink);

// Returns the installed sink, or nullptr.
LogSink* GetLogSink();

// Prints "<severity letter> <file>:<line>] <message>" to stderr.
class StderrLogSink : public LogSink {
 public:
  void Send(LogSeverity severity, const char* file, int line,
            std::string_view message) override;
};

// Records every line logged while it is installed; for tests. Installs itself
// on construction and restores the previous sink on destruction.
// Thread safety: lines may arrive from any thread.
class ScopedLogCapture : public LogSink {
 public:
  struct Entry {
    LogSeverity severity;
    std::string message;
  };

  ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  ~ScopedLogCapture() override;

  void Send(LogSeverity severity, const char* file, int line,
            std::string_view message) override;

  // Returns a copy of the lines captured so far, oldest first.
  std::vector<Entry> entries() const;
  // Returns true iff some captured line at `severity` equals `message`.
  bool Contains(LogSeverity severity, std::string_view message) const;
  void Clear();

 private:
  LogSink* const previous_;
  mutable Mutex mu_;
  std::vector<Entry> entries_ GUARDED_BY(mu_);
};

namespace logging_internal {

// Returns true iff a statement at `severity` must be formatted: a sink is
// installed, or the statement is fatal.
bool IsEnabled(LogSeverity severity);

// One log statement: collects the text and delivers it on destruction.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();  // Delivers the line; aborts if the severity is fatal.

  std::ostream& stream() { return stream_; }

 private:
  const char* const file_;
  const int line_;
  const LogSeverity severity_;
  std::ostringstream stream_;
};

// Lets the LOG macros be used as an expression of type void.
struct Voidify {
  void operator&(std::ostream&) {}
};

// Builds the failure text of a comparison check, or returns null when the
// comparison holds.
template <typename A, typename B, typename Compare>
std::unique_ptr<std::string> CheckOp(const A& a, const B& b, Compare compare,
                                     const char* expression, const char* op) {
  if (compare(a, b)) return nullptr;
  std::ostringstream out;
  out << "CHECK \"" << expression << "\"(" << a << " " << op << " " << b
      << ")\n";
  return std::make_unique<std::string>(out.str());
}

}  // namespace logging_internal
}  // namespace nacre

#define NACRE_LOG_SEVERITY_INFO ::nacre::LogSeverity::kInfo
#define NACRE_LOG_SEVERITY_WARNING ::nacre::LogSeverity::kWarning
#define NACRE_LOG_SEVERITY_ERROR ::nacre::LogSeverity::kError
#define NACRE_LOG_SEVERITY_FATAL ::nacre::LogSeverity::kFatal

// Operands are evaluated only when the line goes somewhere.
#define NACRE_LOG_AT(severity)                                        \
  !::nacre::logging_internal::IsEnabled(severity)                     \
      ? (void)0                                                       \
      : ::nacre::logging_internal::Voidify() &                        \
            ::nacre::logging_internal::LogMessage(__FILE__, __LINE__, \
                                                  severity)           \
                .stream()

#define LOG(severity) NACRE_LOG_AT(NACRE_LOG_SEVERITY_##severity)

#define CHECK(condition)                                                  \
  (condition) ? (void)0                                                   \
              : ::nacre::logging_internal::Voidify() &                    \
                    ::nacre::logging_internal::LogMessage(                \
                        __FILE__, __LINE__, ::nacre::LogSeverity::kFatal) \
                            .stream()                                     \
                        << "CHECK \"" #condition "\""

#define NACRE_CHECK_OP(a, b, op, functor)                                \
  while (std::unique_ptr<std::string> nacre_check_failure =              \
             ::nacre::logging_internal::CheckOp(                         \
                 (a), (b), functor(), "(" #a ") " #op " (" #b ")", #op)) \
  ::nacre::logging_internal::LogMessage(__FILE__, __LINE__,              \
                                        ::nacre::LogSeverity::kFatal)    \
          .stream()                                                      \
      << *nacre_check_failure

#define CHECK_EQ(a, b) NACRE_CHECK_OP(a, b, ==, std::equal_to<>)
#define CHECK_NE(a, b) NACRE_CHECK_OP(a, b, !=, std::not_equal_to<>)
#define CHECK_LT(a, b) NACRE_CHECK_OP(a, b, <, std::less<>)
#define CHECK_LE(a, b) NACRE_CHECK_OP(a, b, <=, std::less_equal<>)
#define CHECK_GT(a, b) NACRE_CHECK_OP(a, b, >, std::greater<>)
#define CHECK_GE(a, b) NACRE_CHECK_OP(a, b, >=, std::greater_equal<>)

#endif  // PLATFORM_NACRE_BASE_LOGGING_H_
