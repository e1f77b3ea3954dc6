// The root object of the toolkit: reference counting through std::shared_ptr,
// two-phase creation, selector tests, delayed performs and associations.
//
//   auto view = Alloc<UIView>();   // allocation: the default constructor
//   view->initWithFrame(frame);    // then an initialiser, which may call
//                                  // methods that subclasses override
//   auto object = New<NSObject>(); // Alloc followed by init()
//
// Objects live in std::shared_ptr; a reference that a class documents as weak
// is a std::weak_ptr. shared_from_this() works from the first initialiser on.
//
// Thread safety: objects are not synchronised; the toolkit's views, layers and
// controllers belong to the main thread. Associations, performSelector and
// cancelPreviousPerformRequestsWithTarget are main-thread only as well; so is
// setUnrecognizedSelectorHandler.
#ifndef PLATFORM_UIKIT_NS_OBJECT_H_
#define PLATFORM_UIKIT_NS_OBJECT_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/uikit/cg_geometry.h"

class NSObject;
// Any object: the type of untyped values in dictionaries, animation values
// and notification senders. May be null.
using id = std::shared_ptr<NSObject>;

// A memory zone of the platform's copying protocol. There are none here:
// copies are always made with a null zone.
struct NSZone;

// Objects that copy themselves: NSObject::copy() asks copyWithZone(nullptr).
class NSCopying {
 public:
  virtual ~NSCopying() = default;
  // Returns a new object equal to this one.
  virtual id copyWithZone(NSZone* zone) const = 0;
};

// Receives the report that `object` was sent `selector`, which it does not
// answer. The platform ends the process with an uncaught exception; the
// default handler writes the report to the system log and aborts. Tests install
// their own.
using UnrecognizedSelectorHandler =
    std::function<void(const NSObject& object, const std::string& selector)>;
// Installs `handler` (null: the default) and returns the previous one.
UnrecognizedSelectorHandler setUnrecognizedSelectorHandler(
    UnrecognizedSelectorHandler handler);

enum objc_AssociationPolicy {
  OBJC_ASSOCIATION_RETAIN_NONATOMIC = 1,
};

// The class of an object, as far as the toolkit needs one: it makes a new,
// uninitialised instance of that class.
using Class = id (*)();

class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject();

  // The plain initialiser. Subclasses that override it call the base first.
  virtual void init() {}

  // Returns true iff the object answers the method named by `selector`, in
  // the platform's spelling ("setQualityOfService:"). Classes list the
  // optional or version-dependent methods they answer; the base answers none.
  virtual bool respondsToSelector(const std::string& selector) const;

  // Returns the class the object was allocated as by Alloc<T>() or New<T>()
  // (the platform's `class`), or null for an object made otherwise.
  Class objectClass() const { return class_; }

  // Returns "<ClassName>"-style text for logs and assertion reports.
  virtual std::string description() const;

  // Returns copyWithZone(nullptr) when the object adopts NSCopying; else
  // reports "copyWithZone:" as unrecognised and returns null.
  id copy() const;
  // Reports that the object does not answer `selector` to the installed
  // UnrecognizedSelectorHandler.
  void doesNotRecognizeSelector(const std::string& selector) const;

  // Runs `call` on the main run loop after `delay` seconds (0: the next
  // turn). The object is kept alive until the call has run or been
  // cancelled. A selector and its argument are one function object here.
  void performSelector(std::function<void()> call, NSTimeInterval delay);

  // Cancels every delayed call that `target` scheduled with performSelector
  // and that has not run yet.
  static void cancelPreviousPerformRequestsWithTarget(const NSObject* target);

  template <typename T>
  std::shared_ptr<T> shared_as() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

 private:
  friend void objc_setAssociatedObject(NSObject* object, const void* key,
                                       id value, objc_AssociationPolicy policy);
  friend id objc_getAssociatedObject(const NSObject* object, const void* key);
  template <typename T>
  friend std::shared_ptr<T> Alloc();

  Class class_ = nullptr;  // Set once by Alloc<T>().

  // Owned (strong) associations, released when the object goes away.
  std::map<const void*, id> associations_;
};

// Stores `value` on `object` under `key`, owned by the object; a null value
// clears the association. The previous value is released after the store.
void objc_setAssociatedObject(NSObject* object, const void* key, id value,
                              objc_AssociationPolicy policy);
// Returns the value stored under `key`, or null.
id objc_getAssociatedObject(const NSObject* object, const void* key);

// Allocates an object of class T (two-phase creation: call an initialiser
// next) and records T as its class.
template <typename T>
std::shared_ptr<T> Alloc() {
  std::shared_ptr<T> object = std::make_shared<T>();
  object->class_ = [] { return id(Alloc<T>()); };
  return object;
}

// Allocates an object of class T and runs its plain initialiser.
template <typename T>
std::shared_ptr<T> New() {
  std::shared_ptr<T> object = Alloc<T>();
  object->init();
  return object;
}

// Returns a new, uninitialised object of `object`'s own class (the
// platform's [[object class] alloc]), seen as a T; an object made without
// Alloc() counts as a plain T. Copies made this way keep a subclass's class.
template <typename T>
std::shared_ptr<T> AllocOfClassOf(const T& object) {
  Class object_class = object.objectClass();
  if (object_class == nullptr) return Alloc<T>();
  return std::static_pointer_cast<T>(object_class());
}

// Returns `object` as a T, or null when it is null or of another class.
template <typename T, typename U>
std::shared_ptr<T> ObjectAs(const std::shared_ptr<U>& object) {
  return std::dynamic_pointer_cast<T>(object);
}

#endif  // PLATFORM_UIKIT_NS_OBJECT_H_
