// The tray service on Windows: Shell_NotifyIconW on a hidden top-level
// window of the thread inside Run. Not a message-only window: only top-level
// windows receive the TaskbarCreated broadcast, after which the icon is added
// again (Explorer restarted). Changes from other threads are queued and the
// window is woken to run them.
//
// Index of this file:
//   [SECTION] Helpers and the message queue
//   [SECTION] The notification icon
//   [SECTION] The menu and the window procedure
//   [SECTION] The backend interface
#include "platform/win32/windows.h"

#include <shellapi.h>

#include <deque>
#include <span>
#include <utility>
#include <mutex>
#include <thread>

#include "platform/instance.h"
#include "platform/tray_backend.h"

namespace kestrune::platform::tray {

namespace {

constexpr UINT kIconMessage = WM_APP + 1;  // the icon's mouse and key events
constexpr UINT kWakeMessage = WM_APP + 2;  // queued work waits
constexpr UINT kIconId = 1;
constexpr UINT_PTR kMenuTimer = 1;  // a left click waits whether a second comes
constexpr wchar_t kClassName[] = L"KestruneTrayWindow";

std::mutex mu;  // guards the queue, hwnd and loopThread
std::deque<std::function<void()>> queue;
HWND hwnd = nullptr;
std::thread::id loopThread;

// The loop thread only.
UINT taskbarCreated = 0;
UINT openRequest = 0;  // from a later start of the program
DWORD doubleClickAt = 0;
HICON icon = nullptr;
bool iconShown = false;

// [SECTION] Helpers and the message queue

void runQueue() {
  for (;;) {
    std::function<void()> f;
    {
      std::lock_guard lk(mu);
      if (queue.empty()) return;
      f = std::move(queue.front());
      queue.pop_front();
    }
    Guarded("tray", f);
  }
}

// [SECTION] The notification icon

// The image of an ICO file closest to the small-icon size (at least as big
// when there is one), as an icon handle.
HICON iconFromIco(std::span<const uint8_t> ico) {
  auto u16 = [&](size_t at) { return static_cast<unsigned>(ico[at] | ico[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  if (ico.size() < 6 || u16(2) != 1) return nullptr;
  const size_t count = u16(4);
  if (ico.size() < 6 + 16 * count) return nullptr;
  const int want = GetSystemMetrics(SM_CXSMICON);
  size_t best = count;
  int bestSize = 0;
  for (size_t i = 0; i < count; ++i) {
    const int size = ico[6 + 16 * i] == 0 ? 256 : ico[6 + 16 * i];
    const bool better = best == count || (bestSize < want ? size > bestSize : size >= want && size < bestSize);
    if (better) {
      best = i;
      bestSize = size;
    }
  }
  if (best == count) return nullptr;
  const uint32_t bytes = u32(6 + 16 * best + 8);
  const uint32_t offset = u32(6 + 16 * best + 12);
  if (offset > ico.size() || bytes > ico.size() - offset) return nullptr;
  return CreateIconFromResourceEx(const_cast<uint8_t*>(ico.data() + offset), bytes, TRUE, 0x00030000, bestSize,
                                  bestSize, LR_DEFAULTCOLOR);
}

NOTIFYICONDATAW iconData(UINT flags) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = kIconId;
  nid.uFlags = flags;
  nid.uCallbackMessage = kIconMessage;
  nid.hIcon = icon;
  // The tooltip holds 127 units and its NUL; a pair is never split.
  const std::wstring tip = win32::toWide(cutToUtf16Units(ShownTooltip(), std::size(nid.szTip) - 1));
  tip.copy(nid.szTip, tip.size());
  return nid;
}

// Adds the icon, or brings it back after Explorer restarted. Where the shell
// kept the icon, NIM_ADD fails and NIM_MODIFY sets it again.
void addIcon() {
  NOTIFYICONDATAW nid = iconData(NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP | (icon ? NIF_ICON : 0));
  if (!Shell_NotifyIconW(NIM_ADD, &nid) && !Shell_NotifyIconW(NIM_MODIFY, &nid)) return;
  nid.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &nid);
  iconShown = true;
}

void modifyIcon(UINT flags) {
  if (!iconShown) return;
  NOTIFYICONDATAW nid = iconData(flags);
  Shell_NotifyIconW(NIM_MODIFY, &nid);
}

// [SECTION] The menu and the window procedure

// The menu is built afresh from the records each time it opens, so titles
// and disabled flags changed meanwhile are always current.
void showMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const int n = ItemCount();
  for (int id = 0; id < n; ++id) {
    const ItemState st = ItemAt(id);
    if (st.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (st.disabled ? MF_GRAYED : 0), static_cast<UINT_PTR>(id + 1),
                  win32::toWide(st.title).c_str());
    }
  }
  POINT pt{};
  GetCursorPos(&pt);
  // Without the foreground the menu would not close on a click elsewhere;
  // the empty message afterwards lets a second click open it again.
  SetForegroundWindow(hwnd);
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0, hwnd, nullptr));
  PostMessageW(hwnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (chosen > 0 && chosen <= n) {
    const ItemState st = ItemAt(chosen - 1);
    if (st.item && !st.disabled) st.item->Click();
  }
}

LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == taskbarCreated && taskbarCreated != 0) {
    if (iconShown || icon) addIcon();
    return 0;
  }
  if (msg == openRequest && openRequest != 0) {
    OpenRequested();
    return 0;
  }
  switch (msg) {
    case kWakeMessage:
      runQueue();
      return 0;
    case kIconMessage:
      // NOTIFYICON_VERSION_4: the event is in the low word. A right click
      // brings WM_CONTEXTMENU (acting on WM_RBUTTONUP too would open a
      // second menu), a left click NIN_SELECT.
      // A left click opens the menu once the double-click time has passed
      // without a second; a double click opens the window instead (and the
      // click selection that follows it is not a new click).
      switch (LOWORD(lp)) {
        case WM_CONTEXTMENU:
        case NIN_KEYSELECT:
          KillTimer(w, kMenuTimer);
          showMenu();
          break;
        case NIN_SELECT:
          if (doubleClickAt != 0 && GetTickCount() - doubleClickAt <= GetDoubleClickTime()) break;
          SetTimer(w, kMenuTimer, GetDoubleClickTime(), nullptr);
          break;
        case WM_LBUTTONDBLCLK:
          KillTimer(w, kMenuTimer);
          doubleClickAt = GetTickCount();
          if (doubleClickAt == 0) doubleClickAt = 1;
          OpenRequested();
          break;
        default:
          break;
      }
      return 0;
    case WM_TIMER:
      if (wp != kMenuTimer) return 0;
      KillTimer(w, kMenuTimer);
      showMenu();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process may end as soon as this returns: the quit sequence and
      // the program's ending (threads joined, database closed) run here.
      if (wp) {
        QuitRequested();
        SessionEnding();
      }
      return 0;
    case WM_CLOSE:
      QuitRequested();
      return 0;
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

// No exception may unwind into the system's dispatcher; a quit request whose
// answer failed still ends the loop.
LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (Guarded("tray", [&] { result = handle(w, msg, wp, lp); })) return result;
  if (msg == WM_CLOSE || (msg == WM_ENDSESSION && wp)) Guarded("tray: quit", Quit);
  if (msg == WM_ENDSESSION && wp) Guarded("tray: session end", SessionEnding);
  return 0;
}

}  // namespace

// Windows sends no signals to a GUI program; log-off comes as WM_ENDSESSION.
void DeferQuitRequests() {}

// [SECTION] The backend interface

namespace backend {

void Post(std::function<void()> f) {
  HWND target = nullptr;
  {
    std::lock_guard lk(mu);
    queue.push_back(std::move(f));
    target = hwnd;
  }
  if (target) PostMessageW(target, kWakeMessage, 0, 0);
}

bool OnLoopThread() {
  std::lock_guard lk(mu);
  return hwnd != nullptr && loopThread == std::this_thread::get_id();
}

// The menu is built when it opens; the records are all it needs.
void ItemAdded(int) {}
void ItemChanged(int) {}

void TooltipChanged() { modifyIcon(NIF_TIP | NIF_SHOWTIP); }

void IconChanged(const Icon& next) {
  HICON made = iconFromIco(next.ico);
  if (!made) return;
  HICON old = std::exchange(icon, made);
  if (iconShown) {
    modifyIcon(NIF_ICON);
  } else {
    addIcon();
  }
  if (old) DestroyIcon(old);
}

// A balloon of the icon; Windows shows it as a toast where it has them.
void ShowNotice(const std::string& title, const std::string& text) {
  if (!iconShown) return;
  NOTIFYICONDATAW nid = iconData(NIF_INFO);
  const std::wstring t = win32::toWide(cutToUtf16Units(title, std::size(nid.szInfoTitle) - 1));
  const std::wstring m = win32::toWide(cutToUtf16Units(text, std::size(nid.szInfo) - 1));
  t.copy(nid.szInfoTitle, t.size());
  m.copy(nid.szInfo, m.size());
  nid.dwInfoFlags = NIIF_INFO;
  Shell_NotifyIconW(NIM_MODIFY, &nid);
}

void HideIcon() {
  if (!iconShown) return;
  NOTIFYICONDATAW nid = iconData(0);
  Shell_NotifyIconW(NIM_DELETE, &nid);
  iconShown = false;
}

void EndLoop() { PostQuitMessage(0); }

Status Run() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return fail(fmt::format("tray: Fensterklasse nicht registriert ({})", GetLastError()));
  }
  taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  openRequest = RegisterWindowMessageW(platform::win32::toWide(platform::kOpenRequestName).c_str());
  // Never shown; top-level so that broadcasts reach it.
  HWND w = CreateWindowExW(0, kClassName, L"Kestrune", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!w) return fail(fmt::format("tray: Fenster nicht erstellt ({})", GetLastError()));
  {
    std::lock_guard lk(mu);
    hwnd = w;
    loopThread = std::this_thread::get_id();
  }
  // The icon exists from here on, even before one was set.
  addIcon();
  runQueue();  // changes made before the window existed
  // The ready callback starts now that the icon exists.
  LoopStarting();

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  HideIcon();
  {
    std::lock_guard lk(mu);
    hwnd = nullptr;
  }
  // The window stays until the process ends: the program still ends its
  // threads and closes its database after the loop, and an installer waits
  // for this window to go before it replaces or removes the program.
  LoopEnded();
  return {};
}

}  // namespace backend

}  // namespace kestrune::platform::tray
