// ShaderProgram: a named pair of vertex and fragment sources together with
// the registry that names their inputs. Built by ShaderManager.
//
// The GL program is built from the sources, by the driver, in the GL
// context current on the thread that asks for it (GetGlId): the first ask in
// a context compiles and links; a source that fails leaves the program
// without a GL program in that context, its driver messages logged at error
// severity and kept in GetInfoLog.
// Thread safety: the label, registry and sources are immutable and may be
// read from any thread; GetGlId and GetInfoLog belong to the thread the GL
// context is current on (the render thread).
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

  // Returns the GL program of the context current on the calling thread,
  // compiling and linking it on the first call in that context. Returns 0
  // iff no context is current or the sources fail to compile or link.
  unsigned GetGlId();
  // Returns the driver's messages of the last failed build; empty while no
  // build failed.
  const std::string& GetInfoLog() const { return info_log_; }

 private:
  // Deletes the GL program iff its context is current.
  ~ShaderProgram() override;

  // Compiles and links the sources in the current context; returns the GL
  // program or 0, logging and keeping the driver's messages.
  unsigned Build();

  const std::string label_;
  const ShaderInputRegistryPtr registry_;
  const std::string vertex_source_;
  const std::string fragment_source_;
  // The context the last build ran in, and its result (0: failed).
  void* gl_context_ = nullptr;
  unsigned gl_id_ = 0;
  std::string info_log_;
};

using ShaderProgramPtr = SharedPtr<ShaderProgram>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_SHADER_PROGRAM_H_
