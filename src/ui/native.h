// What the window shell needs of the toolkit's native side.
#pragma once

#include <memory>

#include "platform/window.h"

struct GLFWwindow;

namespace kestrune::ui {

// A watch over the window; keep it until glfwTerminate has returned.
std::unique_ptr<platform::WindowWatch> WatchWindow(GLFWwindow* w);

}  // namespace kestrune::ui
