/*
 * Turns the side-by-side eye texture into the screen image with one precomputed grid per eye. The
 * constructor evaluates the lens model once at each grid vertex and stores the results in static
 * GL buffers; Draw then replays both grids and leaves the GPU to interpolate between vertices.
 * ReadScreen reads back the framebuffer that Draw filled, so it follows Draw. A program_ of 0
 * marks a renderer whose setup stopped early, and Draw then does nothing. The GL calls need the
 * renderer's context to be current.
 */
#include "platform/kit/session/distortion_renderer.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "platform/nacre/scene/shader_input_registry.h"
#include "platform/nacre/scene/shader_program.h"

namespace lumo {
namespace {

// Each channel's position in the eye's viewport (0 to 1) becomes a texture
// coordinate of the eye texture here, per vertex: the map is affine, so it
// commutes with the interpolation.
constexpr char kVertexSource[] = R"glsl(#version 100
uniform vec4 uEyeRect;
attribute vec2 aPosition;
attribute vec2 aRed;
attribute vec2 aGreen;
attribute vec2 aBlue;
varying vec2 vRed;
varying vec2 vGreen;
varying vec2 vBlue;
void main() {
  vRed = uEyeRect.xy + aRed * uEyeRect.zw;
  vGreen = uEyeRect.xy + aGreen * uEyeRect.zw;
  vBlue = uEyeRect.xy + aBlue * uEyeRect.zw;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
)glsl";

// Each channel reads its own eye-texture position, inside the eye's
// viewport only: a position past the centres of the viewport's edge texels
// (uEyeInside) is black, so that the linear filter never blends in the
// other eye's texels.
constexpr char kFragmentSource[] = R"glsl(#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uEyeTexture;
uniform vec4 uEyeInside;
varying vec2 vRed;
varying vec2 vGreen;
varying vec2 vBlue;
float Channel(vec2 q, vec4 mask) {
  if (any(lessThan(q, uEyeInside.xy)) || any(greaterThan(q, uEyeInside.zw)))
    return 0.0;
  return dot(texture2D(uEyeTexture, q), mask);
}
void main() {
  gl_FragColor = vec4(Channel(vRed, vec4(1.0, 0.0, 0.0, 0.0)),
                      Channel(vGreen, vec4(0.0, 1.0, 0.0, 0.0)),
                      Channel(vBlue, vec4(0.0, 0.0, 1.0, 0.0)), 1.0);
}
)glsl";

constexpr const char* kAttributeNames[] = {"aPosition", "aRed", "aGreen",
                                           "aBlue"};
// Floats per vertex: the position and one texture position per channel.
constexpr int kVertexFloats = 8;
// How far past an edge texel's centre a channel may still read, in texels:
// it blends in at most this fraction of the next texel.
constexpr float kInsideMarginTexels = 1.f / 1024.f;

}  // namespace

DistortionRenderer::DistortionRenderer(
    const nacre::SharedPtr<nacre::Renderer>& renderer, const CompositeHmd& hmd)
    : renderer_(renderer),
      context_(renderer->GetGraphicsManager()->GetContext()),
      screen_(renderer, hmd.GetWindowBounds().GetSize()) {
  if (!HasContext()) return;
  // Built through the shader program type, which logs what the driver
  // refuses.
  nacre::SharedPtr<nacre::ShaderProgram> program(new nacre::ShaderProgram(
      "DistortionProgram", nacre::ShaderInputRegistry::GetGlobalRegistry(),
      kVertexSource, kFragmentSource));
  const unsigned built = program->GetGlId();
  if (built == 0) return;
  program_ = built;
  program_holder_ = program;
  for (int i = 0; i < 4; ++i)
    attributes_[i] = glGetAttribLocation(program_, kAttributeNames[i]);
  texture_location_ = glGetUniformLocation(program_, "uEyeTexture");
  rect_location_ = glGetUniformLocation(program_, "uEyeRect");
  inside_location_ = glGetUniformLocation(program_, "uEyeInside");

  const nacre::Vector<2, int> target = hmd.GetRecommendedRenderTargetSize();
  const int row = kMeshCells + 1;
  for (EyeType eye : {kLeftEye, kRightEye}) {
    EyeMesh& mesh = eyes_[eye];
    const nacre::Range<2, int> viewport = hmd.GetEyeViewportBounds(eye);
    // Dividing pixels by the target size gives texture coordinates: a viewport from x = 100 to 200
    // in a 200-wide target gets offset 0.5 and width 0.5.
    mesh.texture_rect[0] = static_cast<float>(viewport.GetMinPoint()[0]) /
                           static_cast<float>(target[0]);
    mesh.texture_rect[1] = static_cast<float>(viewport.GetMinPoint()[1]) /
                           static_cast<float>(target[1]);
    mesh.texture_rect[2] = static_cast<float>(viewport.GetSize()[0]) /
                           static_cast<float>(target[0]);
    mesh.texture_rect[3] = static_cast<float>(viewport.GetSize()[1]) /
                           static_cast<float>(target[1]);
    // The centres of the viewport's edge texels, widened by a margin far
    // below what 8-bit colour shows, so that the centres themselves are
    // drawn despite rounding.
    for (int axis = 0; axis < 2; ++axis) {
      const auto size = static_cast<float>(target[axis]);
      // For a viewport from 0 to 100 in a 200-wide target the limits are (0.5 - 1/1024) / 200,
      // about 0.002495, and (99.5 + 1/1024) / 200, about 0.497505.
      mesh.inside[axis] = (static_cast<float>(viewport.GetMinPoint()[axis]) +
                           0.5f - kInsideMarginTexels) /
                          size;
      mesh.inside[2 + axis] =
          (static_cast<float>(viewport.GetMaxPoint()[axis]) - 0.5f +
           kInsideMarginTexels) /
          size;
    }
    // The eye's half of the screen in normalised device coordinates.
    const float left = eye == kLeftEye ? -1.f : 0.f;
    std::vector<float> vertices;
    vertices.reserve(static_cast<size_t>(row) * static_cast<size_t>(row) *
                     kVertexFloats);
    // Rows run from the bottom up and both ends are included, giving 41 x 41 = 1681 vertices, few
    // enough for the 16-bit indices below.
    for (int j = 0; j <= kMeshCells; ++j) {
      for (int i = 0; i <= kMeshCells; ++i) {
        const nacre::Point<2, float> p(
            static_cast<float>(i) / static_cast<float>(kMeshCells),
            static_cast<float>(j) / static_cast<float>(kMeshCells));
        nacre::Point<2, float> channels[3];
        hmd.ComputeDistortedPoint(eye, p, channels);
        // Each half is one unit wide in device coordinates, so x only shifts, while y stretches
        // from 0..1 to -1..1: p = (0.25, 0.75) lands at (-0.75, 0.5) for the left eye.
        vertices.push_back(left + p[0]);
        vertices.push_back(2.f * p[1] - 1.f);
        for (const nacre::Point<2, float>& c : channels) {
          vertices.push_back(c[0]);
          vertices.push_back(c[1]);
        }
      }
    }
    std::vector<uint16_t> indices;
    for (int j = 0; j < kMeshCells; ++j) {
      for (int i = 0; i < kMeshCells; ++i) {
        const auto corner = static_cast<uint16_t>(j * row + i);
        const auto above = static_cast<uint16_t>(corner + row);
        // The two triangles of a cell share the diagonal from corner + 1 to above; the first cell
        // gives 0, 1, 41 and 41, 1, 42. All cells together give 40 * 40 * 6 = 9600 indices.
        indices.insert(indices.end(),
                       {corner, static_cast<uint16_t>(corner + 1), above, above,
                        static_cast<uint16_t>(corner + 1),
                        static_cast<uint16_t>(above + 1)});
      }
    }
    glGenBuffers(1, &mesh.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    mesh.index_count = static_cast<int>(indices.size());
  }
  // glBufferData has copied the data, so the vectors may go; unbinding keeps later buffer calls
  // from changing the last eye's mesh.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Buffer names mean something only in their own context, so deleting them under another could
// remove unrelated objects. Names still 0 after an early return from the constructor are ignored
// by glDeleteBuffers.
DistortionRenderer::~DistortionRenderer() {
  if (!HasContext() || !context_->IsCurrent()) return;
  for (EyeMesh& mesh : eyes_) {
    glDeleteBuffers(1, &mesh.vertices);
    glDeleteBuffers(1, &mesh.indices);
  }
}

void DistortionRenderer::Draw(unsigned eye_texture_gl_id) {
  if (!HasContext() || program_ == 0) return;
  screen_.Bind(renderer_);
  // Depth testing, blending or culling left on by earlier passes could drop or mix fragments. The
  // three settings are not restored, so code that draws later cannot count on their former values.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, eye_texture_gl_id);
  glUniform1i(texture_location_, 0);
  for (const EyeMesh& mesh : eyes_) {
    glUniform4fv(rect_location_, 1, mesh.texture_rect);
    glUniform4fv(inside_location_, 1, mesh.inside);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    // The pointers must be set again for each eye, because glVertexAttribPointer records the
    // buffer bound at the time of the call.
    for (int i = 0; i < 4; ++i) {
      // A location is -1 when the linked program has no such active attribute; cast to GLuint it
      // would be an invalid index.
      if (attributes_[i] < 0) continue;
      glEnableVertexAttribArray(static_cast<GLuint>(attributes_[i]));
      // With a buffer bound, the last argument is a byte offset. The order of kAttributeNames is
      // thus the vertex layout: green (i = 2) starts at byte 16 of each 32-byte vertex.
      glVertexAttribPointer(
          static_cast<GLuint>(attributes_[i]), 2, GL_FLOAT, GL_FALSE,
          kVertexFloats * sizeof(float),
          reinterpret_cast<const void*>(static_cast<uintptr_t>(
              static_cast<size_t>(2 * i) * sizeof(float))));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_SHORT, nullptr);
  }
  // An array left enabled would still be fetched by later draws, through pointers into these
  // buffers.
  for (int i = 0; i < 4; ++i) {
    if (attributes_[i] >= 0)
      glDisableVertexAttribArray(static_cast<GLuint>(attributes_[i]));
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glUseProgram(0);
  OffscreenFramebuffer::BindDefaultFramebuffer(renderer_);
}

// ReadPixels reads the framebuffer that is bound, so the screen's is bound first; afterwards the
// default one is bound, whatever was bound before the call.
nacre::ImagePtr DistortionRenderer::ReadScreen() const {
  if (!HasContext()) return nacre::ImagePtr();
  screen_.Bind(renderer_);
  nacre::ImagePtr image = renderer_->ReadPixels(nacre::Range<2, int>(
      nacre::Point<2, int>(0, 0),
      nacre::Point<2, int>(GetScreenSize()[0], GetScreenSize()[1])));
  OffscreenFramebuffer::BindDefaultFramebuffer(renderer_);
  return image;
}

}  // namespace lumo
