// Small Foundation services: random UUIDs, attributed strings with attribute
// keys, coders, the assertion handler and the system log.
//
// Thread safety: NSUUID and NSAttributedString are values once made (a
// mutable attributed string: one thread at a time). The assertion handler and
// the system log may be used from any thread.
#ifndef PLATFORM_UIKIT_FOUNDATION_SERVICES_H_
#define PLATFORM_UIKIT_FOUNDATION_SERVICES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/ns_value.h"

// A random (version 4) UUID.
class NSUUID : public NSObject {
 public:
  // Draws a new random UUID.
  void init() override;
  // Returns the upper-case text form "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX".
  std::string UUIDString() const;
  bool isEqual(const NSUUID& other) const { return bytes_ == other.bytes_; }

 private:
  std::array<uint8_t, 16> bytes_{};
};

using NSAttributedStringKey = std::string;
extern const NSAttributedStringKey NSFontAttributeName;
extern const NSAttributedStringKey NSForegroundColorAttributeName;

// Text with attribute runs. Locations and lengths count bytes of the UTF-8
// text.
class NSAttributedString : public NSObject {
 public:
  using Attributes = std::map<NSAttributedStringKey, id>;
  struct Run {
    NSRange range;
    Attributes attributes;
  };

  static std::shared_ptr<NSAttributedString> attributedStringWithString(
      std::string text, Attributes attributes = {});

  void initWithString(std::string text);
  void initWithString(std::string text, Attributes attributes);

  const std::string& string() const { return text_; }
  NSUInteger length() const { return text_.size(); }
  // Returns the value of `name` at byte `index` (null when unset) and,
  // when `effective_range` is given, the run that holds the value.
  id attribute(const NSAttributedStringKey& name, NSUInteger index,
               NSRange* effective_range) const;
  // Returns the runs in text order; together they cover the text.
  const std::vector<Run>& runs() const { return runs_; }

 protected:
  std::string text_;
  std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
 public:
  // Sets `name` to `value` over `range` (clipped to the text).
  void addAttribute(const NSAttributedStringKey& name, const id& value,
                    NSRange range);
};

// An archive that objects are decoded from. No archives are read here: a
// coder carries no values, so what an initialiser decodes from it is its
// default.
class NSCoder : public NSObject {};

// Receives assertion failures. The default handler logs the failure at fatal
// severity, which aborts; tests install their own to record failures.
class NSAssertionHandler : public NSObject {
 public:
  // Returns the handler in force.
  static std::shared_ptr<NSAssertionHandler> currentHandler();
  // Installs `handler` (null: the default) and returns the previous one.
  static std::shared_ptr<NSAssertionHandler> setCurrentHandler(
      std::shared_ptr<NSAssertionHandler> handler);

  // Reports that a condition failed in `method` (a selector) of `object` (the
  // receiver's description: the class name for a class method), at `file`
  // and `line`, with the finished `description`.
  virtual void handleFailureInMethod(const std::string& method,
                                     const std::string& object,
                                     const std::string& file, NSInteger line,
                                     const std::string& description);
};

// Writes one line to the system log (printf formatting). Lines go to stderr,
// and to every installed ScopedSystemLogCapture.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Records the system log lines written while it exists; for tests.
class ScopedSystemLogCapture {
 public:
  ScopedSystemLogCapture();
  ScopedSystemLogCapture(const ScopedSystemLogCapture&) = delete;
  ScopedSystemLogCapture& operator=(const ScopedSystemLogCapture&) = delete;
  ~ScopedSystemLogCapture();

  // Returns the lines so far, oldest first.
  std::vector<std::string> lines() const;
  void Add(const std::string& line);

 private:
  mutable nacre::Mutex mu_;
  std::vector<std::string> lines_ GUARDED_BY(mu_);
};

#endif  // PLATFORM_UIKIT_FOUNDATION_SERVICES_H_
