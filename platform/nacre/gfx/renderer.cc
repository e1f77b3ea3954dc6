/*
 * Draws a tree of nodes with OpenGL ES 2.0 and keeps the GL objects made for textures, shapes and
 * programs in caches keyed by plain pointer. Each entry also holds a reference to its source
 * object, so a key's address cannot be reused while the entry exists. DrawScene drops entries that
 * nothing else refers to, then DrawNode passes inherited state down the tree and DrawShape creates
 * missing GL objects on first use. GL calls go to whichever context is current, so the graphics
 * manager's context must be current on the calling thread.
 */
#include "platform/nacre/gfx/renderer.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/nacre/base/data_container.h"
#include "platform/nacre/base/logging.h"
#include "platform/nacre/gfx/gl_context.h"
#include "platform/nacre/scene/state_table.h"

namespace nacre {
namespace {

// Index i means the same capability here, in kGlCapabilities and in DrawState::enabled; index 1,
// for example, is the depth test in all three. Reorder them together.
constexpr int kCapabilities[] = {StateTable::kBlend, StateTable::kDepthTest,
                                 StateTable::kCullFace};
constexpr GLenum kGlCapabilities[] = {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE};
// The order matches buffers 0 to 2 of a ShapeEntry and the component counts in DrawShape; buffer 3
// holds the indices.
constexpr const char* kAttributeNames[] = {"aVertex", "aTexCoords", "aNormal"};

GLint GlFilter(Sampler::FilterMode mode) {
  return mode == Sampler::kLinear ? GL_LINEAR : GL_NEAREST;
}

GLint GlWrap(Sampler::WrapMode mode) {
  switch (mode) {
    case Sampler::kClampToEdge:
      return GL_CLAMP_TO_EDGE;
    case Sampler::kMirroredRepeat:
      return GL_MIRRORED_REPEAT;
    case Sampler::kRepeat:
      break;
  }
  return GL_REPEAT;
}

// Uploads `data` (may be null: storage only) as level `level` of the bound
// 2-D texture.
void UploadLevel(GLint level, const Image& image, const void* data) {
  // OpenGL ES 2.0 wants the internal format equal to the pixel format, so one value serves for
  // both. Any format other than kRgba8888 is uploaded as RGB.
  const GLenum format =
      image.GetFormat() == Image::kRgba8888 ? GL_RGBA : GL_RGB;
  glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format),
               static_cast<GLsizei>(image.GetWidth()),
               static_cast<GLsizei>(image.GetHeight()), 0, format,
               GL_UNSIGNED_BYTE, data);
}

// Returns the GL buffer holding `size` bytes at `data` for `target`.
GLuint MakeBuffer(GLenum target, const void* data, size_t size) {
  // The new buffer stays bound to `target` on return; GetShape clears the bindings once all its
  // buffers are made.
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
  return buffer;
}

}  // namespace

// What a node inherits from its ancestors.
struct Renderer::DrawState {
  ShaderProgramPtr program;
  bool enabled[3] = {false, false, false};  // As kCapabilities.
  // Points at uniforms stored in the nodes, so the tree must not change during a draw.
  std::map<std::string, const Uniform*> uniforms;
};

Renderer::~Renderer() {
  // GL names mean something only in their own context; deleting them with another one current
  // could hit that context's objects.
  if (!HasContext() || !graphics_manager_->GetContext()->IsCurrent()) return;
  for (auto& [key, entry] : textures_) glDeleteTextures(1, &entry.gl_id);
  for (auto& [key, entry] : shapes_) glDeleteBuffers(4, entry.buffers);
}

unsigned Renderer::GetResourceGlId(Texture* texture) {
  if (texture == nullptr) return 0;
  // A hit returns the stored name without looking at the images again, even when it is 0 from a
  // refused upload.
  auto found = textures_.find(texture);
  if (found != textures_.end()) return found->second.gl_id;
  TextureEntry& entry = textures_[texture];
  entry.texture.Reset(texture);
  if (!HasContext()) {
    // Without a context no GL texture is made, but each new texture still gets its own number from
    // the counter.
    entry.gl_id = ++last_texture_id_;
    return entry.gl_id;
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  if (!UploadTexture(*texture)) {
    // The entry stays, with GL name 0, so that the refusal is logged once.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &id);
    return 0;
  }
  entry.gl_id = id;
  const SamplerPtr& sampler = texture->GetSampler();
  // A texture without a sampler takes the settings of a newly made Sampler.
  const SamplerPtr defaults = sampler ? sampler : SamplerPtr(new Sampler);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  GlFilter(defaults->GetMinFilter()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                  GlFilter(defaults->GetMagFilter()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                  GlWrap(defaults->GetWrapS()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                  GlWrap(defaults->GetWrapT()));
  return entry.gl_id;
}

bool Renderer::UploadTexture(const Texture& texture) {
  // Asked for once and then kept; a result of 0 is asked for again at the next upload.
  if (max_texture_size_ == 0) {
    max_texture_size_ = GlContext::GetCurrentMaxTextureSize();
  }
  // Errors of earlier calls are not this upload's (a context reports a
  // handful at most).
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  const auto limit = static_cast<uint32_t>(max_texture_size_);
  // Rows are read without padding. An RGB image 3 pixels wide has 9-byte rows, where GL's default
  // alignment of 4 would step 12 bytes per row and skew the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t level = 0; level < Texture::kMaxLevels; ++level) {
    const ImagePtr image = texture.GetImage(level);
    // Levels may have gaps; an absent one is skipped and later ones are still uploaded.
    if (!image) continue;
    if (image->GetWidth() > limit || image->GetHeight() > limit) {
      LOG(ERROR) << "Cannot make texture \"" << texture.GetLabel()
                 << "\": its level " << level << " image of "
                 << image->GetWidth() << " x " << image->GetHeight()
                 << " pixels is larger than the driver's largest texture, "
                 << limit << " x " << limit << " pixels";
      return false;
    }
    const DataContainerPtr& data = image->GetData();
    UploadLevel(static_cast<GLint>(level), *image,
                data ? data->GetData<uint8_t>() : nullptr);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
      LOG(ERROR) << "The driver refused texture \"" << texture.GetLabel()
                 << "\" (its level " << level << " image of "
                 << image->GetWidth() << " x " << image->GetHeight()
                 << " pixels; largest texture " << limit << " x " << limit
                 << " pixels): GL error 0x" << std::hex << error;
      return false;
    }
  }
  // The driver holds the pixels now.
  for (size_t level = 0; level < Texture::kMaxLevels; ++level) {
    // Wiping waits until every level has been accepted, so a refused upload leaves the pixels of
    // all levels in memory.
    const ImagePtr image = texture.GetImage(level);
    if (image && image->GetData() && image->GetData()->IsWipeable())
      image->GetData()->WipeData();
  }
  return true;
}

void Renderer::ReleaseUnreferenced() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // The entry itself holds one reference, so a count of 1 means that only the cache still uses
    // the texture.
    if (it->second.texture->GetRefCount() > 1) {
      ++it;
      continue;
    }
    if (it->second.gl_id != 0) glDeleteTextures(1, &it->second.gl_id);
    // The GL name goes first, because erasing the entry drops the last reference and with it the
    // texture; erase returns the next valid iterator.
    it = textures_.erase(it);
  }
  for (auto it = shapes_.begin(); it != shapes_.end();) {
    if (it->second.shape->GetRefCount() > 1) {
      ++it;
      continue;
    }
    // glDeleteBuffers ignores zeros, so attributes that got no buffer need no check.
    glDeleteBuffers(4, it->second.buffers);
    it = shapes_.erase(it);
  }
  // A program deletes its own GL program when its last reference goes.
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->second.program->GetRefCount() > 1) {
      ++it;
    } else {
      it = programs_.erase(it);
    }
  }
}

Renderer::ResourceCounts Renderer::GetResourceCounts() const {
  ResourceCounts counts;
  for (const auto& [key, entry] : textures_) {
    if (entry.gl_id != 0) ++counts.textures;
    for (size_t level = 0; level < Texture::kMaxLevels; ++level) {
      const ImagePtr image = entry.texture->GetImage(level);
      // Counts bytes only where the container still gives a data pointer, that is, pixels held in
      // main memory, not the driver's copy.
      if (image && image->GetData() && image->GetData()->GetData())
        counts.image_bytes += image->GetDataSize();
    }
  }
  for (const auto& [key, entry] : shapes_) {
    for (const unsigned buffer : entry.buffers) {
      if (buffer != 0) ++counts.buffers;
    }
  }
  counts.programs = programs_.size();
  return counts;
}

void Renderer::DrawScene(const NodePtr& root) {
  if (!HasContext()) return;
  // Runs even for an empty root, so drawing an empty scene still frees unused GL objects.
  ReleaseUnreferenced();
  if (!root) return;
  // The fresh DrawState starts with no program, no uniforms and all three capabilities off, so
  // nothing carries over from an earlier frame.
  DrawNode(*root, DrawState());
  for (size_t i = 0; i < 3; ++i) glDisableVertexAttribArray(i);
  glUseProgram(0);
}

// The state is taken by value: a node's changes reach its descendants but not its siblings or its
// parent.
void Renderer::DrawNode(const Node& node, DrawState state) {
  if (const StateTablePtr& table = node.GetStateTable()) {
    // A capability the table leaves unset keeps the inherited value. If the parent turns blending
    // on and the child sets only the depth test, the child's shapes are drawn with blending too.
    for (size_t i = 0; i < 3; ++i) {
      if (table->IsSet(kCapabilities[i]))
        state.enabled[i] = table->IsEnabled(kCapabilities[i]);
    }
  }
  if (node.GetShaderProgram()) state.program = node.GetShaderProgram();
  for (const Uniform& uniform : node.GetUniforms())
    state.uniforms[uniform.GetName()] = &uniform;

  // A node without shapes or a usable program draws nothing itself, but its children are still
  // visited below.
  if (!node.GetShapes().empty() && state.program) {
    if (const ProgramEntry* program = GetProgram(state.program)) {
      // Both on and off are issued, since the node drawn before may have left either setting in
      // GL.
      for (size_t i = 0; i < 3; ++i) {
        if (state.enabled[i]) {
          glEnable(kGlCapabilities[i]);
        } else {
          glDisable(kGlCapabilities[i]);
        }
      }
      for (const ShapePtr& shape : node.GetShapes())
        DrawShape(*program, state, shape);
    }
  }
  for (const NodePtr& child : node.GetChildren()) DrawNode(*child, state);
}

void Renderer::DrawShape(const ProgramEntry& program, const DrawState& state,
                         const ShapePtr& shape) {
  glUseProgram(program.program->GetGlId());
  GLint unit = 0;
  // Every active uniform of a handled type is set, even when no node supplies it, because a GL
  // program keeps its values between draws and would otherwise show those of the previous shape.
  for (const ActiveUniform& active : program.uniforms) {
    // The nearest uniform of that name; missing or of another type: zero.
    auto found = state.uniforms.find(active.name);
    const Uniform* uniform =
        found == state.uniforms.end() ? nullptr : found->second;
    if (active.type == GL_FLOAT) {
      const float* value = uniform ? uniform->GetValue<float>() : nullptr;
      glUniform1f(active.location, value ? *value : 0.f);
    } else if (active.type == GL_INT) {
      const int* value = uniform ? uniform->GetValue<int>() : nullptr;
      glUniform1i(active.location, value ? *value : 0);
    } else if (active.type == GL_FLOAT_MAT4) {
      const Matrix<4, float>* value =
          uniform ? uniform->GetValue<Matrix<4, float>>() : nullptr;
      // GL ES takes column-major matrices only; nacre's are row-major.
      float columns[16] = {};
      // Entry (row 0, col 3) of the matrix lands at columns[12]. Without a value the loop never
      // runs and the matrix stays all zeros.
      for (int col = 0; value && col < 4; ++col) {
        for (int row = 0; row < 4; ++row)
          columns[col * 4 + row] = (*value)(row, col);
      }
      glUniformMatrix4fv(active.location, 1, GL_FALSE, columns);
    } else if (active.type == GL_SAMPLER_2D) {
      const TexturePtr* value =
          uniform ? uniform->GetValue<TexturePtr>() : nullptr;
      // The unit is selected before GetResourceGlId, which may upload a new texture and bind it to
      // the active unit. In the other order, a second sampler's upload would replace the texture
      // just bound for the first.
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, value ? GetResourceGlId(value->Get()) : 0);
      glUniform1i(active.location, unit);
      ++unit;
    }
  }
  glActiveTexture(GL_TEXTURE0);

  // Must come before the buffer bindings below: on first use GetShape makes buffers and leaves
  // both targets unbound.
  const ShapeEntry& buffers = GetShape(shape);
  const GLint components[3] = {3, 2, 3};
  for (size_t i = 0; i < 3; ++i) {
    const GLint location = program.attributes[i];
    // GL gives location -1 for an attribute that the program does not use.
    if (location < 0) continue;
    if (buffers.buffers[i] == 0) {
      // With its array off, the shader reads the attribute's constant current value instead of a
      // buffer.
      glDisableVertexAttribArray(static_cast<GLuint>(location));
      continue;
    }
    // glVertexAttribPointer records the buffer bound at that moment, so the bind comes first; the
    // null pointer then means offset 0 in it.
    glBindBuffer(GL_ARRAY_BUFFER, buffers.buffers[i]);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location), components[i],
                          GL_FLOAT, GL_FALSE, 0, nullptr);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.buffers[3]);
  glDrawElements(GL_TRIANGLES, buffers.index_count, buffers.index_type,
                 nullptr);
  // Arrays left on would still be active for the next shape, whose program may use other
  // locations.
  for (size_t i = 0; i < 3; ++i) {
    if (program.attributes[i] >= 0)
      glDisableVertexAttribArray(static_cast<GLuint>(program.attributes[i]));
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

const Renderer::ProgramEntry* Renderer::GetProgram(
    const ShaderProgramPtr& program) {
  // A GL name of 0 gives null, and DrawNode then skips the node's shapes; nothing is cached, so
  // the next draw asks again.
  const GLuint id = program->GetGlId();
  if (id == 0) return nullptr;
  auto found = programs_.find(program.Get());
  if (found != programs_.end()) return &found->second;
  ProgramEntry& entry = programs_[program.Get()];
  entry.program = program;
  GLint count = 0, longest = 0;
  glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  // The extra byte keeps the buffer non-empty and terminated even when the program has no uniforms
  // and longest is 0.
  std::vector<char> name(static_cast<size_t>(longest) + 1, '\0');
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(id, static_cast<GLuint>(i), longest + 1, nullptr, &size,
                       &type, name.data());
    ActiveUniform active;
    active.name = name.data();
    active.type = type;
    // A uniform's index i is not its location, so the location is looked up by name.
    active.location = glGetUniformLocation(id, name.data());
    entry.uniforms.push_back(std::move(active));
  }
  for (size_t i = 0; i < 3; ++i)
    entry.attributes[i] = glGetAttribLocation(id, kAttributeNames[i]);
  return &entry;
}

const Renderer::ShapeEntry& Renderer::GetShape(const ShapePtr& shape) {
  // A shape's mesh is uploaded once; while its entry lasts, later changes to the mesh do not reach
  // the GL buffers.
  auto found = shapes_.find(shape.Get());
  if (found != shapes_.end()) return found->second;
  ShapeEntry& entry = shapes_[shape.Get()];
  entry.shape = shape;
  const Shape::Mesh& mesh = shape->GetMesh();
  if (!mesh.positions.empty()) {
    entry.buffers[0] =
        MakeBuffer(GL_ARRAY_BUFFER, mesh.positions.data(),
                   mesh.positions.size() * sizeof(mesh.positions[0]));
  }
  if (!mesh.tex_coords.empty()) {
    entry.buffers[1] =
        MakeBuffer(GL_ARRAY_BUFFER, mesh.tex_coords.data(),
                   mesh.tex_coords.size() * sizeof(mesh.tex_coords[0]));
  }
  if (!mesh.normals.empty()) {
    entry.buffers[2] =
        MakeBuffer(GL_ARRAY_BUFFER, mesh.normals.data(),
                   mesh.normals.size() * sizeof(mesh.normals[0]));
  }
  // Short indices where they fit; GL ES 2.0 needs an extension for others.
  if (mesh.positions.size() <= std::numeric_limits<uint16_t>::max()) {
    // 65535 positions have indices up to 65534, which fit in 16 bits; from 65536 positions on, the
    // 32-bit branch is taken. The narrowing relies on each index being below the number of
    // positions.
    std::vector<uint16_t> shorts(mesh.indices.begin(), mesh.indices.end());
    entry.buffers[3] = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, shorts.data(),
                                  shorts.size() * sizeof(uint16_t));
    entry.index_type = GL_UNSIGNED_SHORT;
  } else {
    entry.buffers[3] = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.data(),
                                  mesh.indices.size() * sizeof(uint32_t));
    entry.index_type = GL_UNSIGNED_INT;
  }
  entry.index_count = static_cast<int>(mesh.indices.size());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return entry;
}

ImagePtr Renderer::ReadPixels(const Range<2, int>& rect) const {
  if (!HasContext()) return ImagePtr();
  // Pixels come from the framebuffer bound at the time of the call. A zero or negative extent is
  // clamped to 0 and gives an image with no pixels.
  const Vector<2, int> size = rect.GetSize();
  const auto width = static_cast<uint32_t>(size[0] > 0 ? size[0] : 0);
  const auto height = static_cast<uint32_t>(size[1] > 0 ? size[1] : 0);
  // Starting from size_t keeps the product from wrapping at 32 bits.
  const size_t row_bytes = size_t{4} * width;
  std::vector<uint8_t> bottom_up(row_bytes * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(rect.GetMinPoint()[0], rect.GetMinPoint()[1],
               static_cast<GLsizei>(width), static_cast<GLsizei>(height),
               GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  // Ownership passes to the DataContainer below, along with the deleter meant for arrays.
  auto* pixels = new uint8_t[bottom_up.size()];
  for (uint32_t row = 0; row < height; ++row) {
    // GL returns the bottom row first, so rows are copied in reverse: with a height of 3, output
    // row 0 takes source row 2.
    std::memcpy(pixels + row * row_bytes,
                bottom_up.data() + (height - 1 - row) * row_bytes, row_bytes);
  }
  ImagePtr image(new Image);
  image->Set(Image::kRgba8888, width, height,
             DataContainer::Create<uint8_t>(
                 pixels, DataContainer::ArrayDeleter<uint8_t>, true,
                 image->GetAllocator()));
  return image;
}

}  // namespace nacre
