// ShaderManager: builds shader programs from source composers. Called with
// a GL context current, it also compiles and links the program with the
// driver at once, so that a broken source is reported where the program is
// made; otherwise the program is built where it is first drawn.
// Thread safety: CreateShaderProgram may be called from any thread; it
// issues GL calls only on a thread with a current context.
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
  // empty. With a GL context current, the program is compiled and linked
  // now: a failure is logged at error severity with the driver's message
  // ("Cannot compile the fragment shader of program \"name\": ...") and
  // the program is returned without a GL program (its GetGlId is 0).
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
