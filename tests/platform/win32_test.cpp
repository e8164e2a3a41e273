// The Windows backend, run under Wine on the virtual display by
// wine_test.sh. A plain program (no GoogleTest for mingw): it prints every
// check and ends with status 1 when any failed.
//
//   platform_win32_test                 all checks
//   platform_win32_test --instance      child: exit 1 admitted, 0 refused
//   platform_win32_test --hold          child: acquire, set the event, wait
//
// Environment: KESTRUNE_ROOT_RGB (rrggbb, the root colour set with xsetroot),
// KESTRUNE_PRESS_FILE (a file whose creation asks the script to press
// Ctrl+Shift+R, and which the script removes once it has).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/clipboard.h"
#include "platform/convert.h"
#include "platform/desktop.h"
#include "platform/hotkey.h"
#include "platform/instance.h"
#include "platform/screen.h"
#include "platform/win32/windows.h"
#include "support/checks.h"
#include "support/poll.h"

namespace kp = kestrune::platform;
using kestrune::testing::check;
using kestrune::testing::checkEq;
using kestrune::testing::checkFailures;
using namespace std::chrono_literals;

namespace {

const wchar_t* kHoldEvent = L"Local\\KestruneTestHolding";

// Runs this program with an argument; returns the process handle.
HANDLE spawn(const wchar_t* arg) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring cmd = std::wstring(L"\"") + exe + L"\" " + arg;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

DWORD exitCodeOf(HANDLE p) {
  WaitForSingleObject(p, 20000);
  DWORD code = 99;
  GetExitCodeProcess(p, &code);
  CloseHandle(p);
  return code;
}

void singleInstance() {
  HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, kHoldEvent);
  HANDLE first = spawn(L"--hold");
  check(first && WaitForSingleObject(holding, 20000) == WAIT_OBJECT_0, "first instance holds the mutex");
  checkEq(exitCodeOf(spawn(L"--instance")), DWORD{0}, "second instance refused");
  TerminateProcess(first, 9);  // a crash: nothing is cleaned up
  exitCodeOf(first);
  checkEq(exitCodeOf(spawn(L"--instance")), DWORD{1}, "admitted again once the first has died");
  CloseHandle(holding);

  check(kp::AcquireSingleInstance(), "this process acquires the guard");
  HANDLE again = CreateMutexW(nullptr, TRUE, L"Local\\Kestrune_SingleInstance_v1");
  checkEq(GetLastError(), DWORD{ERROR_ALREADY_EXISTS}, "CreateMutexW again sees ERROR_ALREADY_EXISTS");
  CloseHandle(again);
}

LRESULT CALLBACK windowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Polls with this thread's messages handled in between.
bool eventually(const std::function<bool()>& cond) {
  return kestrune::testing::eventually(
      [&] {
        pump();
        return cond();
      },
      10s, 20ms);
}

// A top-level window in a known colour at (100, 100), in front and focused.
HWND makeWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KestruneTest";
  wc.hbrBackground = CreateSolidBrush(RGB(0x20, 0xC0, 0x60));
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(WS_EX_TOPMOST, L"KestruneTest", L"Test", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                           nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  SetForegroundWindow(w);
  return w;
}

std::string exeName() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return kp::pathBaseName(kp::win32::toUtf8(exe, n));
}

void windowInfo(HWND w, kp::Desktop& d) {
  check(eventually([&] { return GetForegroundWindow() == w; }), "the test window is in front");
  struct Case {
    std::wstring title;
    std::string want;
  } cases[] = {
      {L"Pr\u00fcfung \u00e4\u00f6\u00df \u2013 Kestrune", "Pr\xC3\xBC" "fung \xC3\xA4\xC3\xB6\xC3\x9F \xE2\x80\x93 Kestrune"},
      // Whole: exclusions match the end of a long title; the loop cuts it for storing.
      {std::wstring(600, L'\u00e4'), [] {
         std::string s;
         for (int i = 0; i < 600; ++i) s += "\xC3\xA4";
         return s;
       }()},
      {std::wstring(L"a") + wchar_t(0xD800) + L"b", "a\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : cases) {
    SetWindowTextW(w, c.title.c_str());
    const kp::WindowInfo info = d.ActiveWindowInfo();
    checkEq(info.title, c.want, fmt::format("ActiveWindowInfo title ({} units)", c.title.size()));
    checkEq(info.process, exeName(), "ActiveWindowInfo process");
  }
}

void screen(HWND w) {
  auto s = kp::NewScreen();
  check(s.has_value(), "NewScreen");
  if (!s) return;
  // Wine shows the whole X screen as one display.
  checkEq((*s)->NumDisplays(), 1, "one display");
  const kp::Rect b = (*s)->DisplayBounds(0);
  checkEq(fmt::format("{},{} {}x{}", b.x, b.y, b.width, b.height), std::string("0,0 3200x1080"), "its bounds");

  kp::Frame f;
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = f.rgba.data() + (static_cast<size_t>(y) * f.width + x) * 4;
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", p[0], p[1], p[2], p[3]);
  };
  pump();
  auto st = (*s)->Grab({150, 150, 20, 10}, f);
  check(st.has_value(), "grab of the test window");
  if (st) {
    checkEq(fmt::format("{}x{}", f.width, f.height), std::string("20x10"), "frame size");
    checkEq(pixel(0, 0), std::string("20c060ff"), "window colour, opaque");
    checkEq(pixel(19, 9), std::string("20c060ff"), "window colour at the far corner");
  }
  // The shared grab hands the DIB section's rows on: blue, green, red.
  kp::Frame shared;
  st = (*s)->GrabShared({150, 150, 20, 10}, shared);
  check(st.has_value() && shared.order == kp::PixelOrder::BGRA && shared.shared != nullptr, "shared grab");
  if (st && shared.shared != nullptr) {
    const uint8_t* p = shared.pixels() + 9 * shared.stride() + 19 * 4;
    checkEq(fmt::format("{:02x}{:02x}{:02x}", p[2], p[1], p[0]), std::string("20c060"), "shared grab's colour");
  }
  if (const char* rgb = std::getenv("KESTRUNE_ROOT_RGB")) {
    st = (*s)->Grab({3000, 900, 64, 48}, f);
    check(st.has_value(), "grab of the root window's corner");
    if (st) checkEq(pixel(10, 10), std::string(rgb) + "ff", "the colour set with xsetroot");
  }
  check(!(*s)->Grab({3190, 0, 20, 10}, f), "a rectangle off the screen is an error");
  check(!(*s)->Grab({0, 0, 0, 10}, f), "an empty rectangle is an error");
  (void)w;
}

struct Log {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> lines;
  kp::LogFn fn() {
    return [this](const std::string& s) {
      {
        std::lock_guard lk(mu);
        lines.push_back(s);
      }
      cv.notify_all();
    };
  }
  std::string first() {
    std::unique_lock lk(mu);
    cv.wait_for(lk, 10s, [&] { return !lines.empty(); });
    return lines.empty() ? std::string() : lines[0];
  }
};

void hotkeyAndIdle(HWND w, kp::Desktop& d) {
  kestrune::Chan<kestrune::Signal> ch, other;
  Log log, otherLog;
  std::jthread listening = kp::StartHotkeyListener(ch, log.fn());
  checkEq(log.first(), std::string("Hotkey Ctrl+Shift+R registriert"), "first registration");
  std::jthread refused = kp::StartHotkeyListener(other, otherLog.fn());
  checkEq(otherLog.first(), std::string("Hotkey Ctrl+Shift+R konnte nicht registriert werden"),
          "second registration refused");

  const char* press = std::getenv("KESTRUNE_PRESS_FILE");
  if (!press) return;
  // Wine sees input only while one of its windows has the focus.
  SetForegroundWindow(w);
  check(eventually([&] { return GetForegroundWindow() == w; }), "the test window is in front for input");
  std::this_thread::sleep_for(300ms);
  const uint32_t before = d.IdleMs();
  check(before >= 250, fmt::format("idle time grows without input ({} ms)", before));
  if (FILE* f = std::fopen(press, "w")) std::fclose(f);
  check(eventually([&] { return GetFileAttributesA(press) == INVALID_FILE_ATTRIBUTES; }), "the key was pressed");
  check(ch.recvUntil(std::chrono::steady_clock::now() + 10s).has_value(), "Ctrl+Shift+R signalled");
  const uint32_t after = d.IdleMs();
  check(after < before, fmt::format("input resets the idle time ({} ms < {} ms)", after, before));
  check(!other.tryRecv().has_value(), "nothing for the refused listener");
}

// The channels the backend signals on, with mingw's threads: a deadline
// that has passed returns at once instead of waiting for good.
void channels() {
  kestrune::Chan<kestrune::Signal> ch;
  check(!ch.tryRecv().has_value(), "tryRecv on an empty channel");
  check(kestrune::waitAny({&ch}, kestrune::Deadline::min()) == -1, "waitAny with a past deadline");
  ch.trySend({});
  check(kestrune::waitAny({&ch}, kestrune::Deadline::min()) == 0 && ch.tryRecv().has_value(),
        "waitAny and tryRecv with a signal waiting");
}

// A picture on the clipboard reads back as the bitmap it was: 24 bits,
// bottom-up, each row padded to four bytes.
void clipboardImage() {
  // Two rows of three pixels: red green blue, then white grey black.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                     255, 255, 255, 255, 128, 128, 128, 255, 0, 0, 0, 255};
  check(kp::SetClipboardImage(rgba, 3, 2).has_value(), "SetClipboardImage");
  check(IsClipboardFormatAvailable(CF_DIB) != 0, "CF_DIB on the clipboard");
  if (!OpenClipboard(nullptr)) {
    check(false, "OpenClipboard");
    return;
  }
  if (HANDLE h = GetClipboardData(CF_DIB)) {
    const auto* base = static_cast<const uint8_t*>(GlobalLock(h));
    BITMAPINFOHEADER bi{};
    std::memcpy(&bi, base, sizeof bi);
    checkEq(bi.biWidth, 3L, "width");
    checkEq(bi.biHeight, 2L, "height");
    checkEq(static_cast<int>(bi.biBitCount), 24, "bits a pixel");
    const uint8_t* bits = base + bi.biSize;
    // The first row stored is the lower one: white, grey, black (BGR).
    checkEq(static_cast<int>(bits[3]), 128, "grey, blue part");
    checkEq(static_cast<int>(bits[12 + 0]), 0, "red, blue part");
    checkEq(static_cast<int>(bits[12 + 2]), 255, "red, red part");
    GlobalUnlock(h);
  } else {
    check(false, "GetClipboardData(CF_DIB)");
  }
  CloseClipboard();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--instance") return kp::AcquireSingleInstance() ? 1 : 0;
  if (mode == "--hold") {
    if (!kp::AcquireSingleInstance()) return 2;
    SetEvent(OpenEventW(EVENT_MODIFY_STATE, FALSE, kHoldEvent));
    Sleep(INFINITE);
  }

  channels();
  clipboardImage();
  singleInstance();
  auto desktop = kp::NewDesktop();
  HWND w = makeWindow();
  windowInfo(w, *desktop);
  screen(w);
  hotkeyAndIdle(w, *desktop);

  const int failures = checkFailures();
  std::printf("%s: %d check(s) failed\n", failures ? "FAILED" : "passed", failures);
  std::fflush(stdout);
  // The listener threads block in GetMessageW for good; leave without joining.
  ExitProcess(failures ? 1 : 0);
}
