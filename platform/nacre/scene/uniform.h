// Uniform: a named shader input with a typed value. Uniforms are made by a
// ShaderInputRegistry, which fixes the type of each name; a default-made
// Uniform is invalid.
//
//   Uniform u = registry->Create<Uniform>("uBrightness", 0.f);
//   u.SetValue(0.5f);       // true
//   u.SetValue(1);          // false: "uBrightness" holds a float
//   const float* b = u.GetValue<float>();
//
// Thread safety: a plain value; one object only under outside
// synchronisation.
#ifndef PLATFORM_NACRE_SCENE_UNIFORM_H_
#define PLATFORM_NACRE_SCENE_UNIFORM_H_

#include <string>
#include <utility>
#include <variant>

#include "platform/nacre/math/matrix.h"
#include "platform/nacre/scene/texture.h"

namespace nacre {

enum class UniformType : int {
  kInvalid = 0,
  kFloat = 1,
  kInt = 2,
  kMatrix4x4 = 3,
  kTexture = 4,
};

namespace uniform_internal {

template <typename T>
struct TypeOf {
  static constexpr UniformType kType = UniformType::kInvalid;
};
template <>
struct TypeOf<float> {
  static constexpr UniformType kType = UniformType::kFloat;
};
template <>
struct TypeOf<int> {
  static constexpr UniformType kType = UniformType::kInt;
};
template <>
struct TypeOf<Matrix<4, float>> {
  static constexpr UniformType kType = UniformType::kMatrix4x4;
};
template <>
struct TypeOf<TexturePtr> {
  static constexpr UniformType kType = UniformType::kTexture;
};

}  // namespace uniform_internal

// Returns the uniform type that holds values of T; kInvalid for other types.
template <typename T>
constexpr UniformType GetUniformType() {
  return uniform_internal::TypeOf<T>::kType;
}

class Uniform {
 public:
  using Value =
      std::variant<std::monostate, float, int, Matrix<4, float>, TexturePtr>;

  // An invalid uniform: no name, no value.
  Uniform() = default;

  bool IsValid() const { return GetType() != UniformType::kInvalid; }
  const std::string& GetName() const { return name_; }
  UniformType GetType() const {
    return static_cast<UniformType>(value_.index());
  }

  // Returns the value iff it is a T, else null.
  template <typename T>
  const T* GetValue() const {
    return std::get_if<T>(&value_);
  }
  // Replaces the value. Returns false, changing nothing, iff the uniform is
  // invalid or holds another type than T.
  template <typename T>
  bool SetValue(const T& value) {
    if (!IsValid() || GetUniformType<T>() != GetType()) return false;
    value_ = value;
    return true;
  }

 private:
  friend class ShaderInputRegistry;

  template <typename T>
  Uniform(std::string name, const T& value)
      : name_(std::move(name)), value_(value) {}

  std::string name_;
  Value value_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_UNIFORM_H_
