/*
 * Turns the text of two composers into a program object, refuses missing input before any GL work,
 * and tries the GL build straight away.
 */
#include "platform/nacre/scene/shader_manager.h"

#include "platform/nacre/base/logging.h"

namespace nacre {

ShaderProgramPtr ShaderManager::CreateShaderProgram(
    const std::string& name, const ShaderInputRegistryPtr& registry,
    const ShaderSourceComposerPtr& vertex_composer,
    const ShaderSourceComposerPtr& fragment_composer) {
  // A missing composer becomes an empty source, so the check below handles it like a composer that
  // produced nothing.
  const std::string vertex =
      vertex_composer ? vertex_composer->GetSource() : std::string();
  const std::string fragment =
      fragment_composer ? fragment_composer->GetSource() : std::string();
  if (!registry || vertex.empty() || fragment.empty()) {
    // The first missing item wins: with neither registry nor sources, only the registry is named.
    LOG(ERROR) << "Cannot create shader program \"" << name << "\": "
               << (!registry        ? "no registry"
                   : vertex.empty() ? "no vertex source"
                                    : "no fragment source");
    return ShaderProgramPtr();
  }
  ShaderProgramPtr program(new ShaderProgram(name, registry, vertex, fragment));
  // Builds in the current context, if any, logging what the driver reports.
  program->GetGlId();
  return program;
}

}  // namespace nacre
