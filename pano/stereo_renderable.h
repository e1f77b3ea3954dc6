// StereoRenderable: the base through which a scene takes a renderable that
// draws for both eyes.
#ifndef PANO_STEREO_RENDERABLE_H_
#define PANO_STEREO_RENDERABLE_H_

#include "platform/nacre/scene/node.h"
#include "platform/nacre/scene/shader_input_registry.h"

namespace vr {

// Thread safety: as the derived class says.
class StereoRenderable {
 public:
  StereoRenderable();
  StereoRenderable(const StereoRenderable&) = delete;
  StereoRenderable& operator=(const StereoRenderable&) = delete;
  virtual ~StereoRenderable();

  // Returns the renderable's root node, which the host puts into its scene.
  virtual const nacre::NodePtr& GetScene() const = 0;

 protected:
  // A new, empty registry for derived classes that want one.
  nacre::ShaderInputRegistryPtr shader_input_registry_;
};

}  // namespace vr

#endif  // PANO_STEREO_RENDERABLE_H_
