// ShaderManager: builds shader programs from source composers.
// Thread safety: CreateShaderProgram may be called from any thread.
#ifndef PLATFORM_NACRE_SCENE_SHADER_MANAGER_H_
#define PLATFORM_NACRE_SCENE_SHADER_MANAGER_H_

#include <string>

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/scene/asset_composer.h"
#include "platform/nacre/scene/shader_input_registry.h"
#include "platform/nacre/scene/shader_program.h"

namespace nacre {

class ShaderManager : public Referent {
 public:
  ShaderManager() = default;

  // Returns a program named `name` whose sources the two composers produce
  // and whose inputs `registry` names. Returns an empty pointer and logs an
  // error iff a composer is empty or produces no source, or `registry` is
  // empty.
  ShaderProgramPtr CreateShaderProgram(
      const std::string& name, const ShaderInputRegistryPtr& registry,
      const ShaderSourceComposerPtr& vertex_composer,
      const ShaderSourceComposerPtr& fragment_composer);

 private:
  ~ShaderManager() override = default;
};

using ShaderManagerPtr = SharedPtr<ShaderManager>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_SHADER_MANAGER_H_
