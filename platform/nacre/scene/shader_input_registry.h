// ShaderInputRegistry: the names of shader inputs and the type each one
// holds. A registry may include others; a name registered in an included
// registry is known to the including one too.
//
//   SharedPtr<ShaderInputRegistry> registry(new ShaderInputRegistry);
//   registry->Include(ShaderInputRegistry::GetGlobalRegistry());
//   Uniform u = registry->Create<Uniform>("uTextureScaleX", 1.f);
//
// Create registers a name that no reachable registry knows, with the type of
// the value, in this registry; a later Create of that name with a value of
// another type is refused (an invalid Uniform and an error line).
// Thread safety: every operation may be called from any thread.
#ifndef PLATFORM_NACRE_SCENE_SHADER_INPUT_REGISTRY_H_
#define PLATFORM_NACRE_SCENE_SHADER_INPUT_REGISTRY_H_

#include <map>
#include <string>
#include <vector>

#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/nacre/scene/uniform.h"

namespace nacre {

class ShaderInputRegistry : public Referent {
 public:
  ShaderInputRegistry() = default;

  // Returns the process-wide registry that every registry may include. It
  // is never destroyed.
  static const SharedPtr<ShaderInputRegistry>& GetGlobalRegistry();

  // Makes the names of `other` (and of what it includes) known here.
  // Returns false iff `other` is empty, is this registry, already included,
  // or includes this registry (which would make a cycle).
  bool Include(const SharedPtr<ShaderInputRegistry>& other);

  // Returns the type under which `name` is registered here or in an included
  // registry, or kInvalid iff it is unknown.
  UniformType GetType(const std::string& name) const;

  // Returns a uniform named `name` holding `value`, registering `name` with
  // the type of T first iff it is unknown. Returns an invalid Uniform and
  // logs an error iff T is not a uniform type or `name` is registered with
  // another type.
  template <typename U, typename T>
  U Create(const std::string& name, const T& value) {
    static_assert(std::is_same_v<U, Uniform>, "only uniforms are created");
    constexpr UniformType type = GetUniformType<T>();
    if (type == UniformType::kInvalid || !Register(name, type)) {
      LOG(ERROR) << "Cannot create uniform \"" << name << "\": its type "
                 << static_cast<int>(type) << " differs from the registered "
                 << static_cast<int>(GetType(name));
      return Uniform();
    }
    return Uniform(name, value);
  }

 private:
  ~ShaderInputRegistry() override = default;

  // Registers `name` with `type` here iff it is unknown; returns true iff
  // `name` is now registered with `type`.
  bool Register(const std::string& name, UniformType type);
  // Returns true iff `registry` is this one or reachable from it.
  bool Reaches(const ShaderInputRegistry* registry) const;

  mutable Mutex mu_;
  std::map<std::string, UniformType> types_ GUARDED_BY(mu_);
  std::vector<SharedPtr<ShaderInputRegistry>> includes_ GUARDED_BY(mu_);
};

using ShaderInputRegistryPtr = SharedPtr<ShaderInputRegistry>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_SHADER_INPUT_REGISTRY_H_
