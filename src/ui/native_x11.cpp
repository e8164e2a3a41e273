// The window's native handles on X11, for the platform's watch.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#undef Status

#include "ui/native.h"

namespace kestrune::ui {

std::unique_ptr<platform::WindowWatch> WatchWindow(GLFWwindow* w) {
  return std::make_unique<platform::WindowWatch>(glfwGetX11Display(), static_cast<uintptr_t>(glfwGetX11Window(w)));
}

}  // namespace kestrune::ui
