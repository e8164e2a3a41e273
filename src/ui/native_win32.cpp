// The window's native handle on Windows, for the platform's watch.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

#include "ui/native.h"

namespace kestrune::ui {

std::unique_ptr<platform::WindowWatch> WatchWindow(GLFWwindow* w) {
  return std::make_unique<platform::WindowWatch>(nullptr, reinterpret_cast<uintptr_t>(glfwGetWin32Window(w)));
}

}  // namespace kestrune::ui
