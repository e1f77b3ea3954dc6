// Renderer: draws scene graphs in the GL context of its graphics manager and
// knows the GL name of each resource it made there.
//
//   SharedPtr<Renderer> renderer(new Renderer(graphics_manager));
//   glViewport(...);  // or the framebuffer's own size
//   renderer->DrawScene(root);
//   ImagePtr pixels = renderer->ReadPixels(Range<2, int>(...));
//
// Drawing. A node is drawn with what it and its ancestors set: the nearest
// shader program, every capability of the nearest state table that set it
// (kBlend, kDepthTest and kCullFace switch GL_BLEND, GL_DEPTH_TEST and
// GL_CULL_FACE; one that none set is off), and for each active uniform of
// the program the value of the nearest uniform of that name (a node's own
// uniforms over its parent's). Texture uniforms feed sampler2D uniforms,
// each texture on its own texture unit; float, int and 4x4 matrix uniforms
// feed the program's float, int and mat4 uniforms. An active uniform whose
// nearest uniform of that name is missing or of another type gets the GL
// default, zero (a sampler reads a unit with no texture), whatever an
// earlier node set: a node never sees a sibling's values. Each shape of the
// node is drawn as triangles, its positions feeding the attribute
// "aVertex", its texture coordinates "aTexCoords" and its normals
// "aNormal" (those the program has). Children are drawn after their parent,
// in order. A node without a program, or whose program failed to build,
// draws nothing itself.
//
// Resources. Textures, shape buffers and programs are made in the context
// the first time they are drawn (or a texture's GL name is asked for) and
// kept, with a reference to what they were made from, as long as anything
// else refers to that texture, shape or program: each DrawScene first frees
// those that only the renderer still holds. A texture's images are uploaded
// once, when it is made; the pixels of an image whose data is wipeable are
// freed then (its data container is wiped), so a scene's tiles are not kept
// twice. An image larger than the driver's largest texture
// (GL_MAX_TEXTURE_SIZE) is not uploaded, and one the driver refuses
// (glGetError after the upload) is not kept: both are logged at error
// severity, naming the size and the limit, and the texture's GL name is 0
// (it samples as black).
//
// A renderer whose graphics manager has no context issues no GL calls:
// DrawScene does nothing, ReadPixels returns an empty pointer and textures
// get the GL names 1, 2, ... in the order they are first asked for.
// Thread safety: the render thread only.
#ifndef PLATFORM_NACRE_GFX_RENDERER_H_
#define PLATFORM_NACRE_GFX_RENDERER_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/graphics_manager.h"
#include "platform/nacre/math/range.h"
#include "platform/nacre/scene/image.h"
#include "platform/nacre/scene/node.h"
#include "platform/nacre/scene/shader_program.h"
#include "platform/nacre/scene/shape.h"
#include "platform/nacre/scene/texture.h"

namespace nacre {

class Renderer : public Referent {
 public:
  explicit Renderer(const SharedPtr<GraphicsManager>& graphics_manager)
      : graphics_manager_(graphics_manager) {}

  const SharedPtr<GraphicsManager>& GetGraphicsManager() const {
    return graphics_manager_;
  }

  // Returns the GL name of `texture`, making the GL texture the first time:
  // level 0 (and any further level set) uploaded from its images, or, for a
  // level-0 image without data, storage of its size and format without
  // pixels (a render target); filtered and wrapped as its sampler says
  // (nearest and repeat without one). Returns 0 for a null texture.
  unsigned GetResourceGlId(Texture* texture);

  // Frees the resources nothing but the renderer refers to any more, then
  // draws the tree under `root` into the bound framebuffer and viewport.
  void DrawScene(const NodePtr& root);

  // What the renderer holds: its GL textures, buffers and programs, and the
  // bytes of client-side pixels that its textures' images still keep.
  struct ResourceCounts {
    size_t textures = 0;
    size_t buffers = 0;
    size_t programs = 0;
    size_t image_bytes = 0;
  };
  ResourceCounts GetResourceCounts() const;

  // Returns the RGBA pixels of `rect` of the bound framebuffer (GL window
  // coordinates: y = 0 is the bottom row) as an image stored top row first;
  // empty without a context.
  ImagePtr ReadPixels(const Range<2, int>& rect) const;

 protected:
  // Deletes the GL objects it made iff the context is current.
  ~Renderer() override;

 private:
  struct TextureEntry {
    TexturePtr texture;  // Keeps the address, and so the key, unique.
    unsigned gl_id = 0;
  };
  struct ShapeEntry {
    ShapePtr shape;
    unsigned buffers[4] = {0, 0, 0, 0};  // Positions, tex coords, normals,
                                         // indices.
    unsigned index_type = 0;             // GL_UNSIGNED_SHORT or _INT.
    int index_count = 0;
  };
  struct ActiveUniform {
    std::string name;
    unsigned type = 0;
    int location = -1;
  };
  struct ProgramEntry {
    ShaderProgramPtr program;
    std::vector<ActiveUniform> uniforms;
    int attributes[3] = {-1, -1, -1};  // aVertex, aTexCoords, aNormal.
  };
  struct DrawState;

  bool HasContext() const { return graphics_manager_->HasContext(); }
  // Frees the entries whose texture, shape or program only the renderer
  // refers to.
  void ReleaseUnreferenced();
  // Uploads the levels of `texture` into the bound GL texture; returns false,
  // logging why, iff the driver cannot hold or refused one.
  bool UploadTexture(const Texture& texture);
  void DrawNode(const Node& node, DrawState state);
  void DrawShape(const ProgramEntry& program, const DrawState& state,
                 const ShapePtr& shape);
  // Returns the entry of `program` in the current context, or null iff it
  // has no GL program.
  const ProgramEntry* GetProgram(const ShaderProgramPtr& program);
  const ShapeEntry& GetShape(const ShapePtr& shape);

  const SharedPtr<GraphicsManager> graphics_manager_;
  std::map<const Texture*, TextureEntry> textures_;
  std::map<const Shape*, ShapeEntry> shapes_;
  std::map<const ShaderProgram*, ProgramEntry> programs_;
  unsigned last_texture_id_ = 0;  // Without a context.
  int max_texture_size_ = 0;      // GL_MAX_TEXTURE_SIZE; 0 until asked.
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_RENDERER_H_
