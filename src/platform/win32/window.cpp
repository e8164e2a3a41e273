// A window of ours can be destroyed only by its own thread, but its thread
// may be made to (a WM_DESTROY sent from outside, a hook): then the handle
// no longer names a window. There is no connection to lose.
#include "platform/window.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

WindowWatch::WindowWatch(void* connection, uintptr_t window) : connection_(connection), window_(window) {}

WindowWatch::~WindowWatch() = default;

bool WindowWatch::Gone() { return !IsWindow(reinterpret_cast<HWND>(window_)); }

void WindowWatch::Quietly(const std::function<void()>& f) { f(); }

}  // namespace kestrune::platform
