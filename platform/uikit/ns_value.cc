/*
 * Boxes plain values as objects, so that numbers, geometry and text can travel through untyped
 * maps. A number keeps its value in a whole or a floating field, chosen by the kind its factory
 * set, and the getters convert from that field. A geometry value holds one of four types in a
 * variant, and asking for another type gives a default value instead of an error.
 */
#include "platform/uikit/ns_value.h"

#include <sstream>
#include <type_traits>
#include <utility>

std::shared_ptr<NSNumber> NSNumber::numberWithBool(bool value) {
  auto number = std::make_shared<NSNumber>();
  number->kind_ = Kind::kBool;
  // Stored in the integer field, so a boolean converts like a whole number and prints as 1 or 0.
  number->signed_ = value ? 1 : 0;
  return number;
}

std::shared_ptr<NSNumber> NSNumber::numberWithInteger(NSInteger value) {
  auto number = std::make_shared<NSNumber>();
  number->kind_ = Kind::kInteger;
  number->signed_ = value;
  return number;
}

std::shared_ptr<NSNumber> NSNumber::numberWithFloat(float value) {
  auto number = std::make_shared<NSNumber>();
  number->kind_ = Kind::kFloat;
  // Widening to double is exact, so floatValue() gives back the same number; 0.1f reads as about
  // 0.10000000149 through doubleValue().
  number->floating_ = value;
  return number;
}

std::shared_ptr<NSNumber> NSNumber::numberWithDouble(double value) {
  auto number = std::make_shared<NSNumber>();
  number->kind_ = Kind::kDouble;
  number->floating_ = value;
  return number;
}

double NSNumber::doubleValue() const {
  switch (kind_) {
    case Kind::kBool:
    case Kind::kInteger:
      // Integers beyond 2^53 in size may be rounded here; integerValue() returns them exactly.
      return static_cast<double>(signed_);
    case Kind::kFloat:
    case Kind::kDouble:
      break;
  }
  return floating_;
}

float NSNumber::floatValue() const { return static_cast<float>(doubleValue()); }

NSInteger NSNumber::integerValue() const {
  switch (kind_) {
    case Kind::kBool:
    case Kind::kInteger:
      return static_cast<NSInteger>(signed_);
    case Kind::kFloat:
    case Kind::kDouble:
      break;
  }
  // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The whole part must fit in
  // NSInteger.
  return static_cast<NSInteger>(floating_);
}

// Goes through the signed value, so -1 wraps to the largest NSUInteger.
NSUInteger NSNumber::unsignedIntegerValue() const {
  return static_cast<NSUInteger>(integerValue());
}

// Compares before any truncation, so 0.5 is true although integerValue() gives 0.
bool NSNumber::boolValue() const { return doubleValue() != 0; }

std::string NSNumber::description() const {
  std::ostringstream out;
  if (kind_ == Kind::kFloat || kind_ == Kind::kDouble) {
    // The stream's default of six significant digits prints 1234567.0 as 1.23457e+06, so this text
    // is for reading, not for getting the value back.
    out << floating_;
  } else {
    out << signed_;
  }
  return out.str();
}

std::shared_ptr<NSValue> NSValue::valueWithCGPoint(CGPoint point) {
  auto value = std::make_shared<NSValue>();
  value->storage_ = point;
  return value;
}

std::shared_ptr<NSValue> NSValue::valueWithCGSize(CGSize size) {
  auto value = std::make_shared<NSValue>();
  value->storage_ = size;
  return value;
}

std::shared_ptr<NSValue> NSValue::valueWithCGRect(CGRect rect) {
  auto value = std::make_shared<NSValue>();
  value->storage_ = rect;
  return value;
}

std::shared_ptr<NSValue> NSValue::valueWithCGAffineTransform(
    CGAffineTransform transform) {
  auto value = std::make_shared<NSValue>();
  value->storage_ = transform;
  return value;
}

CGPoint NSValue::CGPointValue() const {
  const CGPoint* point = std::get_if<CGPoint>(&storage_);
  return point ? *point : CGPoint{};
}

CGSize NSValue::CGSizeValue() const {
  const CGSize* size = std::get_if<CGSize>(&storage_);
  return size ? *size : CGSize{};
}

CGRect NSValue::CGRectValue() const {
  const CGRect* rect = std::get_if<CGRect>(&storage_);
  return rect ? *rect : CGRect{};
}

CGAffineTransform NSValue::CGAffineTransformValue() const {
  const CGAffineTransform* t = std::get_if<CGAffineTransform>(&storage_);
  return t ? *t : CGAffineTransform{};
}

namespace {
// One name for the four types lets the generic lambda in isEqualToValue() pick the comparison by
// overload.
bool FieldsEqual(CGPoint a, CGPoint b) { return a == b; }
bool FieldsEqual(CGSize a, CGSize b) { return a == b; }
bool FieldsEqual(CGRect a, CGRect b) { return a == b; }
bool FieldsEqual(CGAffineTransform a, CGAffineTransform b) {
  return CGAffineTransformEqualToTransform(a, b);
}
}  // namespace

bool NSValue::isEqualToValue(const NSValue& other) const {
  // A point and a size with the same two numbers differ. Past this test both hold the same type,
  // so std::get below cannot throw.
  if (storage_.index() != other.storage_.index()) return false;
  return std::visit(
      [&other](const auto& mine) {
        using T = std::decay_t<decltype(mine)>;
        return FieldsEqual(mine, std::get<T>(other.storage_));
      },
      storage_);
}

std::string NSValue::description() const {
  std::ostringstream out;
  if (const CGPoint* p = std::get_if<CGPoint>(&storage_)) out << *p;
  if (const CGSize* s = std::get_if<CGSize>(&storage_)) out << *s;
  if (const CGRect* r = std::get_if<CGRect>(&storage_)) out << *r;
  return out.str();
}

std::shared_ptr<NSString> NSString::stringWithString(std::string text) {
  auto string = std::make_shared<NSString>();
  string->text_ = std::move(text);
  return string;
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithDictionary(
    const Map& entries) {
  auto dictionary = std::make_shared<NSDictionary>();
  for (const auto& [key, value] : entries) {
    // Null values are left out: entries a and b with b null give a count of 1, and a null from
    // objectForKey() means the key is absent.
    if (value) dictionary->entries_.emplace(key, value);
  }
  return dictionary;
}

id NSDictionary::objectForKey(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second;
}
