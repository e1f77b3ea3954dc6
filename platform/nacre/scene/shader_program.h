// ShaderProgram: a named pair of vertex and fragment sources together with
// the registry that names their inputs. Built by ShaderManager.
// Thread safety: immutable; may be read from any thread.
#ifndef PLATFORM_NACRE_SCENE_SHADER_PROGRAM_H_
#define PLATFORM_NACRE_SCENE_SHADER_PROGRAM_H_

#include <string>
#include <utility>

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/scene/shader_input_registry.h"

namespace nacre {

class ShaderProgram : public Referent {
 public:
  ShaderProgram(std::string label, ShaderInputRegistryPtr registry,
                std::string vertex_source, std::string fragment_source)
      : label_(std::move(label)),
        registry_(std::move(registry)),
        vertex_source_(std::move(vertex_source)),
        fragment_source_(std::move(fragment_source)) {}

  const std::string& GetLabel() const { return label_; }
  const ShaderInputRegistryPtr& GetRegistry() const { return registry_; }
  const std::string& GetVertexSource() const { return vertex_source_; }
  const std::string& GetFragmentSource() const { return fragment_source_; }

 private:
  ~ShaderProgram() override = default;

  const std::string label_;
  const ShaderInputRegistryPtr registry_;
  const std::string vertex_source_;
  const std::string fragment_source_;
};

using ShaderProgramPtr = SharedPtr<ShaderProgram>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_SHADER_PROGRAM_H_
