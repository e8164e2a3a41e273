// Ctrl+Shift+R with RegisterHotKey on a thread of its own, whose message
// queue receives the WM_HOTKEY messages.
#include <thread>

#include "platform/hotkey.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

namespace {

constexpr int kHotkeyId = 1;
constexpr UINT kModifiers = MOD_CONTROL | MOD_SHIFT;
constexpr UINT kKeyR = 0x52;
static_assert(kModifiers == 6 && WM_HOTKEY == 0x0312);

void listen(Chan<Signal>& out, const LogFn& log) {
  // Gives the thread its message queue before the hotkey is tied to it: Wine's
  // server crashes on the first press of a hotkey registered by a thread that
  // has none yet.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  if (!RegisterHotKey(nullptr, kHotkeyId, kModifiers, kKeyR)) {
    log(kHotkeyRefused);
    return;
  }
  log(kHotkeyRegistered);
  for (;;) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    if (msg.message == WM_HOTKEY && msg.wParam == kHotkeyId) out.trySend(Signal{});
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnregisterHotKey(nullptr, kHotkeyId);
}

}  // namespace

void StartHotkeyListener(Chan<Signal>& out, LogFn log) {
  std::thread([&out, log = std::move(log)] { listen(out, log); }).detach();
}

}  // namespace kestrune::platform
