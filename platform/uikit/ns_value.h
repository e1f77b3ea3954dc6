// Boxed values for dictionaries and animations: numbers that remember how
// they were made (bool, integer, single or double precision), geometry
// values, strings, and string-keyed dictionaries.
//
// Thread safety: immutable once made.
#ifndef PLATFORM_UIKIT_NS_VALUE_H_
#define PLATFORM_UIKIT_NS_VALUE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ns_object.h"

class NSNumber : public NSObject {
 public:
  enum class Kind { kBool, kInteger, kFloat, kDouble };

  static std::shared_ptr<NSNumber> numberWithBool(bool value);
  static std::shared_ptr<NSNumber> numberWithInteger(NSInteger value);
  static std::shared_ptr<NSNumber> numberWithFloat(float value);
  static std::shared_ptr<NSNumber> numberWithDouble(double value);

  bool boolValue() const;
  NSInteger integerValue() const;
  NSUInteger unsignedIntegerValue() const;
  float floatValue() const;
  double doubleValue() const;
  // Returns how the number was made; a single-precision number answers
  // kFloat and keeps its float value exactly.
  Kind kind() const { return kind_; }
  std::string description() const override;

 private:
  Kind kind_ = Kind::kInteger;
  int64_t signed_ = 0;
  double floating_ = 0;
};

class NSValue : public NSObject {
 public:
  using Storage = std::variant<CGPoint, CGSize, CGRect, CGAffineTransform>;

  static std::shared_ptr<NSValue> valueWithCGPoint(CGPoint point);
  static std::shared_ptr<NSValue> valueWithCGSize(CGSize size);
  static std::shared_ptr<NSValue> valueWithCGRect(CGRect rect);
  static std::shared_ptr<NSValue> valueWithCGAffineTransform(
      CGAffineTransform transform);

  // Each getter returns the zero value when the value holds another type.
  CGPoint CGPointValue() const;
  CGSize CGSizeValue() const;
  CGRect CGRectValue() const;
  CGAffineTransform CGAffineTransformValue() const;
  const Storage& storage() const { return storage_; }
  // Returns true iff both hold the same type with equal fields.
  bool isEqualToValue(const NSValue& other) const;
  std::string description() const override;

 private:
  Storage storage_;
};

class NSString : public NSObject {
 public:
  static std::shared_ptr<NSString> stringWithString(std::string text);
  const std::string& string() const { return text_; }
  NSUInteger length() const { return text_.size(); }
  std::string description() const override { return text_; }

 private:
  std::string text_;
};

// Keys are strings; values are objects (never null).
class NSDictionary : public NSObject {
 public:
  using Map = std::map<std::string, id>;

  static std::shared_ptr<NSDictionary> dictionaryWithDictionary(
      const Map& entries);
  // Returns the value under `key`, or null.
  id objectForKey(const std::string& key) const;
  // Returns the value under `key` as a T, or null when absent or of another
  // class.
  template <typename T>
  std::shared_ptr<T> objectForKeyAs(const std::string& key) const {
    return std::dynamic_pointer_cast<T>(objectForKey(key));
  }
  NSUInteger count() const { return entries_.size(); }
  const Map& entries() const { return entries_; }

 private:
  Map entries_;
};

#endif  // PLATFORM_UIKIT_NS_VALUE_H_
