/*
 * Keeps attributed text as a string with an ordered list of runs, which addAttribute rebuilds on
 * every change. The assertion handler and the list of log captures are shared by the whole
 * process, each behind its own mutex. NSLog formats a line, writes it to stderr and then passes it
 * to the registered captures while holding the list's mutex. Captures register and remove
 * themselves under that same mutex, so none can be destroyed while a line is being handed to it.
 */
#include "platform/uikit/foundation_services.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/nacre/base/logging.h"

const NSAttributedStringKey NSFontAttributeName = "NSFont";
const NSAttributedStringKey NSForegroundColorAttributeName = "NSColor";

// Fills the 16 bytes from four 32-bit random words, low byte first, then overwrites the six bits
// that the UUID format fixes.
void NSUUID::init() {
  std::random_device device;
  for (size_t i = 0; i < bytes_.size(); i += 4) {
    const uint32_t word = device();
    for (size_t j = 0; j < 4; ++j) {
      bytes_[i + j] = static_cast<uint8_t>(word >> (8 * j));
    }
  }
  // Keeps the low four bits and sets the high four to 4, so 0xAB becomes 0x4B.
  bytes_[6] = static_cast<uint8_t>((bytes_[6] & 0x0f) | 0x40);  // Version 4.
  // Sets the top two bits to 10, so 0xFF becomes 0xBF and the text digit here is 8, 9, A or B.
  bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3f) | 0x80);  // RFC 4122.
}

std::string NSUUID::UUIDString() const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // Hyphens go before these bytes, which gives groups of 8, 4, 4, 4 and 12 digits and 36
    // characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes_[i] >> 4];
    text += kHex[bytes_[i] & 0x0f];
  }
  return text;
}

std::shared_ptr<NSAttributedString>
NSAttributedString::attributedStringWithString(std::string text,
                                               Attributes attributes) {
  auto string = std::make_shared<NSAttributedString>();
  string->initWithString(std::move(text), std::move(attributes));
  return string;
}

void NSAttributedString::initWithString(std::string text) {
  initWithString(std::move(text), {});
}

void NSAttributedString::initWithString(std::string text,
                                        Attributes attributes) {
  text_ = std::move(text);
  runs_.clear();
  // Empty text gets no run, so no run has length 0 and the attributes passed with it are dropped.
  if (!text_.empty()) {
    runs_.push_back({{0, text_.size()}, std::move(attributes)});
  }
}

id NSAttributedString::attribute(const NSAttributedStringKey& name,
                                 NSUInteger index,
                                 NSRange* effective_range) const {
  for (const Run& run : runs_) {
    if (index < run.range.location ||
        index >= run.range.location + run.range.length) {
      continue;
    }
    // The range is that of the whole run, and it is set even when the run lacks `name`.
    if (effective_range) *effective_range = run.range;
    auto it = run.attributes.find(name);
    return it == run.attributes.end() ? nullptr : it->second;
  }
  // No run holds `index`, as when it is at or past the end of the text. An empty range at `index`
  // tells this apart from an attribute that is unset.
  if (effective_range) *effective_range = {index, 0};
  return nullptr;
}

void NSMutableAttributedString::addAttribute(const NSAttributedStringKey& name,
                                             const id& value, NSRange range) {
  const NSUInteger begin = std::min<NSUInteger>(range.location, text_.size());
  const NSUInteger end =
      std::min<NSUInteger>(range.location + range.length, text_.size());
  // A range that starts at or beyond the end of the text, or has length 0, changes nothing.
  if (begin >= end) return;
  std::vector<Run> result;
  for (const Run& run : runs_) {
    const NSUInteger run_begin = run.range.location;
    const NSUInteger run_end = run_begin + run.range.length;
    // Split the run into the parts before, inside and after [begin, end).
    const NSUInteger cuts[] = {run_begin, std::clamp(begin, run_begin, run_end),
                               std::clamp(end, run_begin, run_end), run_end};
    for (int part = 0; part < 3; ++part) {
      if (cuts[part] >= cuts[part + 1]) continue;
      Run piece{{cuts[part], cuts[part + 1] - cuts[part]}, run.attributes};
      if (part == 1) piece.attributes[name] = value;
      // Pieces come in text order without gaps, so the last result ends where this piece starts
      // and adding the length is enough to join them.
      if (!result.empty() && result.back().attributes == piece.attributes) {
        result.back().range.length += piece.range.length;
      } else {
        result.push_back(std::move(piece));
      }
    }
  }
  runs_ = std::move(result);
}

namespace {

// The handler that currentHandler returns, made on first use.
struct HandlerSlot {
  nacre::Mutex mu;
  std::shared_ptr<NSAssertionHandler> handler GUARDED_BY(mu);
};

// Made on first use and never deleted, so the mutex and the handler stay usable while static
// objects are destroyed at exit. Captures() does the same.
HandlerSlot& InstalledHandler() {
  static auto* const slot = new HandlerSlot();
  return *slot;
}

// The captures that NSLog feeds, oldest first.
struct CaptureList {
  nacre::Mutex mu;
  std::vector<ScopedSystemLogCapture*> captures GUARDED_BY(mu);
};

CaptureList& Captures() {
  static auto* const list = new CaptureList();
  return *list;
}

}  // namespace

std::shared_ptr<NSAssertionHandler> NSAssertionHandler::currentHandler() {
  HandlerSlot& slot = InstalledHandler();
  nacre::MutexLock lock(&slot.mu);
  // The slot is empty at the start and after null was installed; both lead to a new default
  // handler here.
  if (!slot.handler) slot.handler = std::make_shared<NSAssertionHandler>();
  return slot.handler;
}

std::shared_ptr<NSAssertionHandler> NSAssertionHandler::setCurrentHandler(
    std::shared_ptr<NSAssertionHandler> handler) {
  HandlerSlot& slot = InstalledHandler();
  nacre::MutexLock lock(&slot.mu);
  // May be null, when no handler was installed or asked for since the slot was last empty.
  std::shared_ptr<NSAssertionHandler> previous = std::move(slot.handler);
  slot.handler = std::move(handler);
  return previous;
}

void NSAssertionHandler::handleFailureInMethod(const std::string& method,
                                               const std::string& object,
                                               const std::string& file,
                                               NSInteger line,
                                               const std::string& description) {
  LOG(FATAL) << "*** Assertion failure in " << method << " of " << object
             << ", " << file << ":" << line << ": " << description;
}

void NSLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[1024];
  // Longer messages are cut to 1023 characters, as vsnprintf keeps the last byte for the
  // terminating zero.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  const std::string line(buffer);
  std::fprintf(stderr, "%s\n", line.c_str());
  CaptureList& list = Captures();
  nacre::MutexLock lock(&list.mu);
  // Add takes the capture's own mutex while the list's is held. Code that holds a capture's mutex
  // must therefore never call NSLog, or the two could block each other.
  for (ScopedSystemLogCapture* capture : list.captures) capture->Add(line);
}

ScopedSystemLogCapture::ScopedSystemLogCapture() {
  CaptureList& list = Captures();
  nacre::MutexLock lock(&list.mu);
  list.captures.push_back(this);
}

ScopedSystemLogCapture::~ScopedSystemLogCapture() {
  CaptureList& list = Captures();
  // Waits for a running NSLog to finish with the list, so the pointer stored by the constructor is
  // gone before the object is.
  nacre::MutexLock lock(&list.mu);
  std::vector<ScopedSystemLogCapture*>& captures = list.captures;
  captures.erase(std::remove(captures.begin(), captures.end(), this),
                 captures.end());
}

std::vector<std::string> ScopedSystemLogCapture::lines() const {
  nacre::MutexLock lock(&mu_);
  // Returns a copy, since other threads may add lines as soon as the lock is released.
  return lines_;
}

void ScopedSystemLogCapture::Add(const std::string& line) {
  nacre::MutexLock lock(&mu_);
  lines_.push_back(line);
}
