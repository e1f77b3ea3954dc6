// GlContext: one OpenGL ES 2.0 context without a window, made with EGL on
// the surfaceless platform (no window system, no X). Drawing goes into
// framebuffer objects; the default framebuffer of such a context has no
// pixels.
//
//   std::string error;
//   SharedPtr<GlContext> context = GlContext::CreateHeadless(&error);
//   if (!context) ... error ...
//   // The context is current on this thread now.
//
// Thread safety: a context is current on at most one thread; use it, and
// release the last reference to it, on the thread it is current on.
#ifndef PLATFORM_NACRE_GFX_GL_CONTEXT_H_
#define PLATFORM_NACRE_GFX_GL_CONTEXT_H_

#include <string>

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class GlContext : public Referent {
 public:
  // Returns a new context made current on the calling thread, or an empty
  // pointer with `*error` set iff EGL or the driver cannot make one.
  static SharedPtr<GlContext> CreateHeadless(std::string* error);

  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Makes this context current on the calling thread; returns false iff EGL
  // refuses.
  bool MakeCurrent();
  // Returns true iff this context is current on the calling thread.
  bool IsCurrent() const;
  // Returns the driver's renderer string, as GL_RENDERER gives it.
  const std::string& GetRendererName() const { return renderer_name_; }

  // Returns true iff any GL context is current on the calling thread.
  static bool IsAnyCurrent();
  // Returns the largest width and height of a texture that the context
  // current on the calling thread takes (GL_MAX_TEXTURE_SIZE); 0 when no
  // context is current.
  static int GetCurrentMaxTextureSize();

 private:
  GlContext(void* display, void* context)
      : display_(display), context_(context) {}
  // Releases the context, first from the calling thread iff it is current
  // there.
  ~GlContext() override;

  void* const display_;  // EGLDisplay.
  void* const context_;  // EGLContext.
  std::string renderer_name_;
};

using GlContextPtr = SharedPtr<GlContext>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_GL_CONTEXT_H_
