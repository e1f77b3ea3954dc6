/*
 * Filters what enters a node's lists: empty shapes, invalid uniforms, and children that are empty
 * or the node itself are dropped.
 */
#include "platform/nacre/scene/node.h"

namespace nacre {

void Node::AddShape(const ShapePtr& shape) {
  if (shape) shapes_.push_back(shape);
}

size_t Node::AddUniform(const Uniform& uniform) {
  if (!uniform.IsValid()) return kInvalidIndex;
  uniforms_.push_back(uniform);
  return uniforms_.size() - 1;
}

const Uniform* Node::FindUniform(const std::string& name) const {
  for (const Uniform& uniform : uniforms_) {
    // The pointer leads into uniforms_, so a later AddUniform may invalidate it.
    if (uniform.GetName() == name) return &uniform;
  }
  return nullptr;
}

void Node::AddChild(const NodePtr& child) {
  if (child && child.Get() != this) children_.push_back(child);
}

}  // namespace nacre
