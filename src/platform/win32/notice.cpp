// Start-up errors in a message box. A GUI program gets no console: when it
// was started from an icon, its standard error goes nowhere; a redirected
// stderr (a file or a pipe of a caller) has a reader and gets the text only.
#include "platform/notice.h"
#include "platform/win32/windows.h"

#include <string>

namespace kestrune::platform {

namespace {

bool stderrReadSomewhere() {
  if (GetConsoleWindow() != nullptr) return true;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(err);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace

void ShowStartError(std::string_view text) {
  if (stderrReadSomewhere()) return;
  std::string shown(text);
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  MessageBoxW(nullptr, win32::toWide(shown).c_str(), L"Kestrune",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace kestrune::platform
