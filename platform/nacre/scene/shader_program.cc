/*
 * Builds a GL program from two sources on demand and remembers it for the EGL context it was built
 * in. GetGlId compares the current context with the remembered one and calls Build only when they
 * differ. Build compiles both stages, links them and cleans up after whichever step fails, leaving
 * the driver's text in the log.
 */
#include "platform/nacre/scene/shader_program.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <vector>

#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

// Returns the info log of a shader (`is_program` false) or program.
std::string GetGlInfoLog(GLuint object, bool is_program) {
  GLint length = 0;
  if (is_program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  if (length <= 0) return std::string();
  // The extra zeroed byte keeps the text terminated whatever the driver writes into the first
  // `length` bytes.
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  if (is_program) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  std::string log(text.data());
  while (!log.empty() && (log.back() == '\n' || log.back() == ' '))
    log.pop_back();
  return log;
}

// Compiles `source` as a shader of `type`; returns it, or 0 with the
// driver's messages in `*log`.
GLuint CompileShader(GLenum type, const std::string& source, std::string* log) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  // Starts as false so that a query that writes nothing counts as a failed compile.
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  *log = GetGlInfoLog(shader, false);
  // The log belongs to the shader object, so it is fetched before this delete.
  glDeleteShader(shader);
  return 0;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
  // GL names mean something only within their context; deleting this one under another context
  // could hit an unrelated program.
  if (gl_id_ != 0 && eglGetCurrentContext() == gl_context_)
    glDeleteProgram(gl_id_);
}

unsigned ShaderProgram::GetGlId() {
  void* const context = eglGetCurrentContext();
  if (context == EGL_NO_CONTEXT) return 0;
  if (context != gl_context_) {
    // A program of another context is that context's to free.
    gl_context_ = context;
    // The context is recorded before the result is known, so a failed build is remembered as 0 and
    // not retried on each call in that context.
    gl_id_ = Build();
  }
  return gl_id_;
}

unsigned ShaderProgram::Build() {
  std::string log;
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertex_source_, &log);
  if (vertex == 0) {
    LOG(ERROR) << "Cannot compile the vertex shader of program \"" << label_
               << "\": " << log;
    info_log_ = log;
    return 0;
  }
  const GLuint fragment =
      CompileShader(GL_FRAGMENT_SHADER, fragment_source_, &log);
  if (fragment == 0) {
    LOG(ERROR) << "Cannot compile the fragment shader of program \"" << label_
               << "\": " << log;
    info_log_ = log;
    // Not yet attached to a program, so nothing else would free the vertex shader on this path.
    glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // The program keeps the compiled stages; the shader objects go with it.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    info_log_ = GetGlInfoLog(program, true);
    LOG(ERROR) << "Cannot link program \"" << label_ << "\": " << info_log_;
    glDeleteProgram(program);
    return 0;
  }
  info_log_.clear();
  return program;
}

}  // namespace nacre
