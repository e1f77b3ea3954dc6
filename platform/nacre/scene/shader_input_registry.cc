#include "platform/nacre/scene/shader_input_registry.h"

#include <algorithm>

namespace nacre {

const SharedPtr<ShaderInputRegistry>& ShaderInputRegistry::GetGlobalRegistry() {
  // Never destroyed: registries freed during exit may still include it.
  static const SharedPtr<ShaderInputRegistry>* const global =
      new SharedPtr<ShaderInputRegistry>(new ShaderInputRegistry);
  return *global;
}

bool ShaderInputRegistry::Include(const SharedPtr<ShaderInputRegistry>& other) {
  // Includes are the only edges of the include graph, so one process-wide
  // lock makes the cycle check and the new edge a single step: two includes
  // that would close a cycle together cannot both pass the check.
  static Mutex* const include_mu = new Mutex;
  MutexLock include_lock(include_mu);
  if (!other || other->Reaches(this)) return false;
  MutexLock lock(&mu_);
  if (std::find(includes_.begin(), includes_.end(), other) != includes_.end())
    return false;
  includes_.push_back(other);
  return true;
}

bool ShaderInputRegistry::Reaches(const ShaderInputRegistry* registry) const {
  if (registry == this) return true;
  MutexLock lock(&mu_);
  return std::any_of(includes_.begin(), includes_.end(),
                     [registry](const SharedPtr<ShaderInputRegistry>& r) {
                       return r->Reaches(registry);
                     });
}

UniformType ShaderInputRegistry::GetType(const std::string& name) const {
  MutexLock lock(&mu_);
  auto it = types_.find(name);
  if (it != types_.end()) return it->second;
  for (const SharedPtr<ShaderInputRegistry>& include : includes_) {
    const UniformType type = include->GetType(name);
    if (type != UniformType::kInvalid) return type;
  }
  return UniformType::kInvalid;
}

bool ShaderInputRegistry::Register(const std::string& name, UniformType type) {
  const UniformType known = GetType(name);
  if (known != UniformType::kInvalid) return known == type;
  MutexLock lock(&mu_);
  // Another thread may have registered the name since the look-up.
  auto inserted = types_.emplace(name, type);
  return inserted.first->second == type;
}

}  // namespace nacre
