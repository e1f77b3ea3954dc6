/*
 * Routes each log line to a single process-wide sink pointer, an atomic reached through Sink().
 * LogMessage gathers text in its stream, and its destructor delivers the line and ends the process
 * if it was fatal. ScopedLogCapture swaps itself in as the sink and later puts back the one it
 * displaced, so nested captures must be destroyed in reverse order of construction.
 */
#include "platform/nacre/base/logging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace nacre {
namespace {

LogSink* InitialSink() {
#if defined(NACRE_LOG_TO_STDERR)
  static StderrLogSink stderr_sink;
  return &stderr_sink;
#else
  return nullptr;
#endif
}

std::atomic<LogSink*>& Sink() {
  // Being function-local, the pointer is initialized on first use, so static initializers in other
  // files can already log.
  static std::atomic<LogSink*> sink{InitialSink()};
  return sink;
}

char SeverityLetter(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::kInfo:
      return 'I';
    case LogSeverity::kWarning:
      return 'W';
    case LogSeverity::kError:
      return 'E';
    case LogSeverity::kFatal:
      return 'F';
  }
  return '?';
}

}  // namespace

LogSink* SetLogSink(LogSink* sink) { return Sink().exchange(sink); }

LogSink* GetLogSink() { return Sink().load(); }

void StderrLogSink::Send(LogSeverity severity, const char* file, int line,
                         std::string_view message) {
  // The precision argument bounds the print, since a string_view need not end in a null character.
  std::fprintf(stderr, "%c %s:%d] %.*s\n", SeverityLetter(severity), file, line,
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

ScopedLogCapture::ScopedLogCapture() : previous_(SetLogSink(this)) {}

ScopedLogCapture::~ScopedLogCapture() { SetLogSink(previous_); }

void ScopedLogCapture::Send(LogSeverity severity, const char*, int,
                            std::string_view message) {
  MutexLock lock(&mu_);
  entries_.push_back({severity, std::string(message)});
}

std::vector<ScopedLogCapture::Entry> ScopedLogCapture::entries() const {
  MutexLock lock(&mu_);
  return entries_;
}

bool ScopedLogCapture::Contains(LogSeverity severity,
                                std::string_view message) const {
  MutexLock lock(&mu_);
  for (const Entry& entry : entries_) {
    if (entry.severity == severity && entry.message == message) return true;
  }
  return false;
}

void ScopedLogCapture::Clear() {
  MutexLock lock(&mu_);
  entries_.clear();
}

namespace logging_internal {

bool IsEnabled(LogSeverity severity) {
  // Fatal statements stay enabled without a sink because the abort happens in ~LogMessage, which
  // runs only if a message is built.
  return severity == LogSeverity::kFatal || GetLogSink() != nullptr;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  // A single load keeps the null test and the call on the same pointer even if SetLogSink runs in
  // between.
  if (LogSink* sink = GetLogSink()) {
    sink->Send(severity_, file_, line_, stream_.str());
  }
  if (severity_ == LogSeverity::kFatal) std::abort();
}

}  // namespace logging_internal
}  // namespace nacre
