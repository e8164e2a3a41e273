/*
 * Draws decoded images through a few GL functions that LoadGL fetches at run time through GLFW.
 * LoadGL must have returned true, with the context current, before upload or ClearWindow call
 * through the table. Texture creates its GL name on the first upload, reuses it afterwards, and
 * hands the name to the toolkit as an opaque handle.
 */
#include "ui/texture.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

namespace kestrune::ui {

namespace {

struct GL {
  void (*genTextures)(GLsizei, GLuint*) = nullptr;
  void (*deleteTextures)(GLsizei, const GLuint*) = nullptr;
  void (*bindTexture)(GLenum, GLuint) = nullptr;
  void (*texParameteri)(GLenum, GLenum, GLint) = nullptr;
  void (*pixelStorei)(GLenum, GLint) = nullptr;
  void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
  void (*texSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
  void (*viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void (*clear)(GLbitfield) = nullptr;
};
GL gl;

template <class F>
bool load(F& f, const char* name) {
  f = reinterpret_cast<F>(glfwGetProcAddress(name));
  return f != nullptr;
}

}  // namespace

bool LoadGL() {
  // && stops at the first missing function, so a false result can leave later entries null.
  return load(gl.genTextures, "glGenTextures") && load(gl.deleteTextures, "glDeleteTextures") &&
         load(gl.bindTexture, "glBindTexture") && load(gl.texParameteri, "glTexParameteri") &&
         load(gl.pixelStorei, "glPixelStorei") && load(gl.texImage2D, "glTexImage2D") &&
         load(gl.texSubImage2D, "glTexSubImage2D") && load(gl.viewport, "glViewport") &&
         load(gl.clearColor, "glClearColor") && load(gl.clear, "glClear");
}

void ClearWindow(int w, int h, float r, float g, float b) {
  gl.viewport(0, 0, w, h);
  gl.clearColor(r, g, b, 1);
  gl.clear(GL_COLOR_BUFFER_BIT);
}

Texture::~Texture() { release(); }

void Texture::release() {
  // The null check lets the destructor run even when LoadGL never loaded the table.
  if (tex_ != 0 && gl.deleteTextures) gl.deleteTextures(1, &tex_);
  tex_ = 0;
  w_ = h_ = 0;
}

void Texture::upload(const jpeg::Image& img) {
  // An empty image leaves the texture and its size untouched.
  if (img.width <= 0 || img.height <= 0) return;
  // Filtering and wrapping are set once, when the name is made.
  if (tex_ == 0) {
    gl.genTextures(1, &tex_);
    gl.bindTexture(GL_TEXTURE_2D, tex_);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x812F);  // clamp to edge
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x812F);
  }
  gl.bindTexture(GL_TEXTURE_2D, tex_);
  // RGBA rows are multiples of 4 bytes, so 4-byte alignment holds; a row length of 0 means the
  // rows are packed at the image width.
  gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Same size: the existing storage is overwritten; any other size: the storage is re-specified
  // and the new size is recorded.
  if (img.width == w_ && img.height == h_) {
    gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
  } else {
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    w_ = img.width;
    h_ = img.height;
  }
}

void* Texture::handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(tex_)); }

}  // namespace kestrune::ui
