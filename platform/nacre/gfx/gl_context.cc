/*
 * Opens EGL's surfaceless display, makes an OpenGL ES 2.0 context on it and binds that context to
 * the calling thread. The display is shared by the whole process behind a mutex, while each
 * GlContext owns just its EGL context. CreateHeadless runs the steps in order and stops at the
 * first failure with an empty pointer and a message.
 */
#include "platform/nacre/gfx/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <sstream>

#include "platform/nacre/base/mutex.h"

namespace nacre {
namespace {

std::string EglError(const char* what) {
  std::ostringstream out;
  // eglGetError reports the calling thread's latest EGL call and resets the code, so this must run
  // before another EGL call follows the failed one.
  out << what << " failed (EGL error 0x" << std::hex << eglGetError() << ")";
  return out.str();
}

// Returns the initialised surfaceless display of the process, or
// EGL_NO_DISPLAY with `*error` set. The display is initialised once and
// never terminated: terminating it would end every context made on it.
struct SurfacelessDisplay {
  Mutex mu;
  EGLDisplay display GUARDED_BY(mu) = EGL_NO_DISPLAY;
};

EGLDisplay GetSurfacelessDisplay(std::string* error) {
  static SurfacelessDisplay state;
  MutexLock lock(&state.mu);
  if (state.display != EGL_NO_DISPLAY) return state.display;
  // Querying with EGL_NO_DISPLAY asks for client extensions, which are available before a display
  // exists; null means that EGL does not support such queries.
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (extensions == nullptr ||
      std::string(extensions).find("EGL_MESA_platform_surfaceless") ==
          std::string::npos) {
    *error = "EGL has no surfaceless platform";
    return EGL_NO_DISPLAY;
  }
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr) {
    *error = "EGL has no eglGetPlatformDisplayEXT";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay candidate = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA,
                                              EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (candidate == EGL_NO_DISPLAY ||
      !eglInitialize(candidate, &major, &minor)) {
    *error = EglError("eglInitialize of the surfaceless display");
    return EGL_NO_DISPLAY;
  }
  // Stored only after eglInitialize succeeds, so a failed attempt leaves EGL_NO_DISPLAY and the
  // next call tries again.
  state.display = candidate;
  return state.display;
}

}  // namespace

SharedPtr<GlContext> GlContext::CreateHeadless(std::string* error) {
  const EGLDisplay display = GetSurfacelessDisplay(error);
  if (display == EGL_NO_DISPLAY) return SharedPtr<GlContext>();
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    *error = EglError("eglBindAPI");
    return SharedPtr<GlContext>();
  }
  // The surfaceless platform offers no window configurations; the context
  // draws into framebuffer objects only.
  const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                      EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                      EGL_NONE};
  // eglChooseConfig can succeed with no match, so the count is checked as well as the result.
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, config_attributes, &config, 1, &count) ||
      count < 1) {
    *error = EglError("eglChooseConfig for OpenGL ES 2.0");
    return SharedPtr<GlContext>();
  }
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const EGLContext context =
      eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) {
    *error = EglError("eglCreateContext");
    return SharedPtr<GlContext>();
  }
  // From here the SharedPtr owns the context: if MakeCurrent fails, returning destroys it through
  // ~GlContext, after the error code has been read.
  SharedPtr<GlContext> result(new GlContext(display, context));
  if (!result->MakeCurrent()) {
    *error = EglError("eglMakeCurrent without a surface");
    return SharedPtr<GlContext>();
  }
  // glGetString needs a current context, hence its place after MakeCurrent; a null result becomes
  // an empty name.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  result->renderer_name_ = name != nullptr ? name : "";
  return result;
}

GlContext::~GlContext() {
  // EGL puts off destroying a context while it is current, so it is unbound first, after glFinish
  // has waited for its commands.
  if (IsCurrent()) {
    glFinish();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display_, context_);
}

bool GlContext::MakeCurrent() {
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) ==
         EGL_TRUE;
}

bool GlContext::IsCurrent() const { return eglGetCurrentContext() == context_; }

bool GlContext::IsAnyCurrent() {
  return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

int GlContext::GetCurrentMaxTextureSize() {
  if (!IsAnyCurrent()) return 0;
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

}  // namespace nacre
