/*
 * Creates the base's shader input registry and releases it on destruction.
 */
#include "pano/stereo_renderable.h"

namespace vr {

StereoRenderable::StereoRenderable()
    : shader_input_registry_(new nacre::ShaderInputRegistry) {}

StereoRenderable::~StereoRenderable() { shader_input_registry_.Reset(); }

}  // namespace vr
