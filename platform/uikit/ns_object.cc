/*
 * Gives the root object its copying, logging, associations and delayed calls. Delayed calls go to
 * the main run loop tagged with the object's address, and cancelling finds them by that address.
 * Selectors an object does not answer are reported to one process-wide handler; with none
 * installed, the report is logged and the process aborts.
 */
#include "platform/uikit/ns_object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "platform/uikit/foundation_services.h"
#include "platform/uikit/run_loop.h"

namespace {

UnrecognizedSelectorHandler& InstalledUnrecognizedSelectorHandler() {
  // Allocated once and never freed, so objects torn down at program exit can still report through
  // it.
  static auto* const handler = new UnrecognizedSelectorHandler();
  return *handler;
}

}  // namespace

UnrecognizedSelectorHandler setUnrecognizedSelectorHandler(
    UnrecognizedSelectorHandler handler) {
  return std::exchange(InstalledUnrecognizedSelectorHandler(),
                       std::move(handler));
}

NSObject::~NSObject() {
  // The associations go after the object, as their owner has gone.
  std::map<const void*, id> associations = std::move(associations_);
  associations.clear();
}

bool NSObject::respondsToSelector(const std::string& /*selector*/) const {
  return false;
}

std::string NSObject::description() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // Gives malloc'ed memory, or null on failure; then the mangled name is used and free() has
  // nothing to do.
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string text = std::string("<") + (status == 0 ? name : mangled) + ">";
  std::free(name);  // NOLINT(cppcoreguidelines-no-malloc)
  return text;
}

id NSObject::copy() const {
  const auto* copying = dynamic_cast<const NSCopying*>(this);
  if (copying == nullptr) {
    // With an installed handler that returns, the caller gets null instead of an abort.
    doesNotRecognizeSelector("copyWithZone:");
    return nullptr;
  }
  return copying->copyWithZone(nullptr);
}

void NSObject::doesNotRecognizeSelector(const std::string& selector) const {
  const UnrecognizedSelectorHandler& handler =
      InstalledUnrecognizedSelectorHandler();
  if (handler) {
    handler(*this, selector);
    return;
  }
  NSLog("unrecognized selector %s sent to %s", selector.c_str(),
        description().c_str());
  std::abort();
}

void NSObject::performSelector(std::function<void()> call,
                               NSTimeInterval delay) {
  // Throws std::bad_weak_ptr unless a shared_ptr already owns the object, so this cannot be called
  // from a constructor.
  id self = shared_from_this();
  MainRunLoop::Get().PostAfter(
      SecondsToNanoseconds(delay),
      [self = std::move(self), call = std::move(call)] { call(); }, this);
}

void NSObject::cancelPreviousPerformRequestsWithTarget(const NSObject* target) {
  MainRunLoop::Get().CancelTasksWithTag(target);
}

void objc_setAssociatedObject(NSObject* object, const void* key, id value,
                              objc_AssociationPolicy /*policy*/) {
  if (object == nullptr) return;
  id previous;
  auto it = object->associations_.find(key);
  if (it != object->associations_.end()) {
    // Held past the erase, so that a destructor run by the release does not re-enter the map
    // halfway through the change.
    previous = std::move(it->second);
    object->associations_.erase(it);
  }
  if (value) object->associations_[key] = std::move(value);
  previous.reset();  // Released last: its teardown may look at the object.
}

id objc_getAssociatedObject(const NSObject* object, const void* key) {
  if (object == nullptr) return nullptr;
  auto it = object->associations_.find(key);
  return it == object->associations_.end() ? nullptr : it->second;
}
