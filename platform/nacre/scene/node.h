// Node: one element of a scene graph. A node carries a label, an optional
// state table and shader program, shapes to draw, uniforms that feed its
// program, and child nodes drawn after it with what it sets.
//
//   NodePtr node(new Node);
//   size_t brightness = node->AddUniform(
//       registry->Create<Uniform>("uBrightness", 0.f));
//   node->SetUniformValue(brightness, 1.f);
//
// Thread safety: a scene is built and changed on one thread (the render
// thread); nodes may be created on any thread before they join a scene.
#ifndef PLATFORM_NACRE_SCENE_NODE_H_
#define PLATFORM_NACRE_SCENE_NODE_H_

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "platform/nacre/base/allocation.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/scene/shader_program.h"
#include "platform/nacre/scene/shape.h"
#include "platform/nacre/scene/state_table.h"
#include "platform/nacre/scene/uniform.h"

namespace nacre {

class Node;
using NodePtr = SharedPtr<Node>;

class Node : public Referent, public Allocatable {
 public:
  // The index AddUniform returns for a refused uniform.
  static constexpr size_t kInvalidIndex = std::numeric_limits<size_t>::max();

  Node() = default;

  void SetLabel(const std::string& label) { label_ = label; }
  const std::string& GetLabel() const { return label_; }

  void SetStateTable(const StateTablePtr& table) { state_table_ = table; }
  const StateTablePtr& GetStateTable() const { return state_table_; }

  void SetShaderProgram(const ShaderProgramPtr& program) { program_ = program; }
  const ShaderProgramPtr& GetShaderProgram() const { return program_; }

  // Appends `shape` (ignored iff empty).
  void AddShape(const ShapePtr& shape);
  const std::vector<ShapePtr>& GetShapes() const { return shapes_; }

  // Appends `uniform` and returns its index, or returns kInvalidIndex and
  // adds nothing iff it is invalid.
  size_t AddUniform(const Uniform& uniform);
  // Sets the value of the uniform at `index`. Returns false, changing
  // nothing, iff there is no uniform at `index` or it holds another type.
  template <typename T>
  bool SetUniformValue(size_t index, const T& value) {
    return index < uniforms_.size() && uniforms_[index].SetValue(value);
  }
  const std::vector<Uniform>& GetUniforms() const { return uniforms_; }
  // Returns the first uniform named `name`, or null.
  const Uniform* FindUniform(const std::string& name) const;

  // Appends `child` (ignored iff empty or this node itself).
  void AddChild(const NodePtr& child);
  const std::vector<NodePtr>& GetChildren() const { return children_; }

 private:
  ~Node() override = default;

  std::string label_;
  StateTablePtr state_table_;
  ShaderProgramPtr program_;
  std::vector<ShapePtr> shapes_;
  std::vector<Uniform> uniforms_;
  std::vector<NodePtr> children_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_NODE_H_
