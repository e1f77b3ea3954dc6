/*
 * Wraps a GL framebuffer object in one of two ways: by naming one the caller made, or by building
 * one with its own colour texture and depth renderbuffer. context_ tells the two apart, since only
 * the building constructor sets it, and both Bind and the destructor test it. Building runs in
 * order: texture description, context check, GL objects, completeness check.
 */
#include "platform/kit/session/offscreen_framebuffer.h"

#include <GLES2/gl2.h>

#include <cstdint>

#include "platform/nacre/base/logging.h"
#include "platform/nacre/scene/image.h"
#include "platform/nacre/scene/sampler.h"

namespace lumo {

// Leaves context_ null, so the destructor never deletes the caller's framebuffer and Bind leaves
// the viewport as it was.
OffscreenFramebuffer::OffscreenFramebuffer(unsigned framebuffer_id)
    : framebuffer_id_(framebuffer_id), color_texture_(new nacre::Texture) {}

OffscreenFramebuffer::OffscreenFramebuffer(
    const nacre::SharedPtr<nacre::Renderer>& renderer,
    const nacre::Vector<2, int>& size)
    : size_(size), color_texture_(new nacre::Texture) {
  color_texture_->SetLabel("OffscreenColor");
  nacre::ImagePtr storage(new nacre::Image);
  storage->Set(nacre::Image::kRgba8888, static_cast<uint32_t>(size[0]),
               static_cast<uint32_t>(size[1]), nacre::DataContainerPtr());
  color_texture_->SetImage(0, storage);
  nacre::SamplerPtr sampler(new nacre::Sampler);
  // Linear minification needs no mipmaps, and only level 0 is stored. Core ES 2.0 also demands
  // edge clamping for sizes that are not powers of two, such as 1920 x 1080.
  sampler->SetMinFilter(nacre::Sampler::kLinear);
  sampler->SetMagFilter(nacre::Sampler::kLinear);
  sampler->SetWrapS(nacre::Sampler::kClampToEdge);
  sampler->SetWrapT(nacre::Sampler::kClampToEdge);
  color_texture_->SetSampler(sampler);

  context_ = renderer->GetGraphicsManager()->GetContext();
  if (!context_) return;
  const unsigned texture = renderer->GetResourceGlId(color_texture_.Get());
  GLuint framebuffer = 0, depth = 0;
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // ES 2.0 requires equal dimensions for all attachments, so depth takes the texture's size.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, size[0],
                        size[1]);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, depth);
  // The status describes the currently bound framebuffer, so it is read before the unbinding
  // below.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  framebuffer_id_ = framebuffer;
  depth_buffer_id_ = depth;
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LOG(ERROR) << "The offscreen framebuffer of " << size[0] << " x " << size[1]
               << " pixels is incomplete (GL status 0x" << std::hex << status
               << ")";
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    framebuffer_id_ = 0;
    depth_buffer_id_ = 0;
  }
}

OffscreenFramebuffer::~OffscreenFramebuffer() {
  // GL names have meaning only within their context; deleting them under another could destroy
  // unrelated objects with the same numbers.
  if (!context_ || !context_->IsCurrent()) return;
  if (framebuffer_id_ != 0) glDeleteFramebuffers(1, &framebuffer_id_);
  if (depth_buffer_id_ != 0) glDeleteRenderbuffers(1, &depth_buffer_id_);
}

void OffscreenFramebuffer::Bind(
    const nacre::SharedPtr<nacre::Renderer>& renderer) const {
  renderer->GetGraphicsManager()->BindFramebuffer(framebuffer_id_);
  if (context_ && size_[0] > 0 && size_[1] > 0)
    glViewport(0, 0, size_[0], size_[1]);
}

void OffscreenFramebuffer::BindDefaultFramebuffer(
    const nacre::SharedPtr<nacre::Renderer>& renderer) {
  renderer->GetGraphicsManager()->BindFramebuffer(0);
}

}  // namespace lumo
