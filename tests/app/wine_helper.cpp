// What the Wine test of kestrune.exe needs from inside Windows:
//   wine_helper window TITLE   shows a window with that title in front until killed
//   wine_helper taskbar        broadcasts TaskbarCreated, as Explorer does after a restart
//   wine_helper endsession     sends the tray window WM_QUERYENDSESSION, then WM_ENDSESSION
//   wine_helper close TITLE    closes the top-level window with that title as its close box does
//   wine_helper acp            prints the code page of the narrow calls
//   wine_helper dialogtext TITLE  prints the texts in the message box with that title, one a line
//   wine_helper dialogok TITLE    presses the OK button of the message box with that title
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/utf16.h"

namespace {

// The wide form of argument i: the narrow argv went through the ANSI code
// page, which cannot hold every title.
std::wstring wideArg(int i) {
  int n = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &n);
  std::wstring arg = args != nullptr && i < n ? args[i] : L"";
  LocalFree(args);
  return arg;
}

int showWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KestruneWineHelper";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, wc.lpszClassName, wideArg(2).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200, 640,
                           400, nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 1;
  SetForegroundWindow(w);
  std::printf("shown\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

int broadcastTaskbarCreated() {
  const UINT msg = RegisterWindowMessageW(L"TaskbarCreated");
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(HWND_BROADCAST, msg, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) return 1;
  return 0;
}

int endSession() {
  HWND w = FindWindowW(L"KestruneTrayWindow", nullptr);
  if (!w) {
    std::fprintf(stderr, "no tray window\n");
    return 1;
  }
  DWORD_PTR ok = 0;
  if (!SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &ok) || !ok) return 2;
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 20000, &ignored)) return 3;
  return 0;
}

// What the close box in the title bar sends.
int closeWindow() {
  HWND w = FindWindowW(nullptr, wideArg(2).c_str());
  if (!w) {
    std::fprintf(stderr, "no such window\n");
    return 1;
  }
  return PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 2;
}

// A message box: a dialog (class #32770) with the title.
HWND findDialog() { return FindWindowW(L"#32770", wideArg(2).c_str()); }

std::string utf8(const std::wstring& w) { return kestrune::Utf16ToUtf8Lossy<wchar_t>(w); }

int dialogText() {
  HWND d = findDialog();
  if (!d) {
    std::fprintf(stderr, "no such dialog\n");
    return 1;
  }
  EnumChildWindows(
      d,
      [](HWND child, LPARAM) -> BOOL {
        wchar_t buf[2048];
        const int n = GetWindowTextW(child, buf, static_cast<int>(std::size(buf)));
        if (n > 0) std::printf("%s\n", utf8(std::wstring(buf, static_cast<size_t>(n))).c_str());
        return TRUE;
      },
      0);
  std::fflush(stdout);
  return 0;
}

int dialogOk() {
  HWND d = findDialog();
  if (!d) return 1;
  return PostMessageW(d, WM_COMMAND, IDOK, 0) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "window") == 0) return showWindow();
  if (argc == 2 && std::strcmp(argv[1], "taskbar") == 0) return broadcastTaskbarCreated();
  if (argc == 2 && std::strcmp(argv[1], "endsession") == 0) return endSession();
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return closeWindow();
  if (argc == 3 && std::strcmp(argv[1], "dialogtext") == 0) return dialogText();
  if (argc == 3 && std::strcmp(argv[1], "dialogok") == 0) return dialogOk();
  if (argc == 2 && std::strcmp(argv[1], "acp") == 0) {
    std::printf("%u\n", GetACP());
    return 0;
  }
  std::fprintf(stderr, "usage: wine_helper window TITLE | taskbar | endsession | close TITLE | acp | dialogtext TITLE | "
               "dialogok TITLE\n");
  return 2;
}
