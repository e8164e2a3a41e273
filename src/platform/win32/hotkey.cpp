// Ctrl+Shift+R with RegisterHotKey on a thread of its own, whose message
// queue receives the WM_HOTKEY messages, until a stop request.
#include <thread>
#include <utility>

#include "platform/hotkey.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

namespace {

constexpr int kHotkeyId = 1;
constexpr UINT kModifiers = MOD_CONTROL | MOD_SHIFT;
constexpr UINT kKeyR = 0x52;
static_assert(kModifiers == 6 && WM_HOTKEY == 0x0312);

}  // namespace

void ListenForHotkey(std::stop_token stop, const std::function<void()>& pressed, const LogFn& log) {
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
  // A stop request ends GetMessageW as WM_QUIT; one that came first posts
  // it at once.
  const DWORD self = GetCurrentThreadId();
  std::stop_callback quit(stop, [self] { PostThreadMessageW(self, WM_QUIT, 0, 0); });
  for (;;) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    if (msg.message == WM_HOTKEY && msg.wParam == kHotkeyId) pressed();
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnregisterHotKey(nullptr, kHotkeyId);
}

std::jthread StartHotkeyListener(Chan<Signal>& out, LogFn log) {
  return std::jthread([&out, log = std::move(log)](std::stop_token stop) {
    ListenForHotkey(std::move(stop), [&out] { out.trySend(Signal{}); }, log);
  });
}

}  // namespace kestrune::platform
