#!/usr/bin/env bash
# Builds the Windows test program (win32 preset) when needed and runs it
# under Wine on the current X display, with a Wine prefix of its own under the
# build directory. Exit status 77 (skipped) without wine, mingw or a display.
# Usage: wine_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src="$1"
bin="$2"

skip() { echo "skipped: $*"; exit 77; }
command -v wine >/dev/null || skip "wine is not installed"
command -v x86_64-w64-mingw32-g++-posix >/dev/null || skip "mingw-w64 (posix) is not installed"
[ -n "${DISPLAY:-}" ] || skip "DISPLAY is not set"
command -v xdotool >/dev/null || skip "xdotool is not installed"

# ThreadSanitizer/AddressSanitizer settings of the caller mean nothing here.
unset ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS LD_PRELOAD

# Configured once; ninja re-runs CMake by itself when a CMakeLists.txt changes.
build_log="$(mktemp)"
if ! (
  cd "$src"
  [ -f build/win32/build.ninja ] || cmake --preset win32
  cmake --build --preset win32 --target platform_win32_test
) >"$build_log" 2>&1; then
  cat "$build_log"
  rm -f "$build_log"
  echo "wine: the Windows build failed"
  exit 1
fi
rm -f "$build_log"
exe="$src/build/win32/tests/platform/platform_win32_test.exe"

export WINEPREFIX="$bin/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: creating the prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

work="$(mktemp -d)"
press="$work/press"
cleanup() {
  [ -n "${presser:-}" ] && kill "$presser" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  xsetroot -solid black
  rm -rf "$work"
}
trap cleanup EXIT

export KESTRUNE_ROOT_RGB=3a5f8b
xsetroot -solid "#$KESTRUNE_ROOT_RGB"
export KESTRUNE_PRESS_FILE="Z:${press//\//\\}"

# Presses Ctrl+Shift+R when the program asks for it (its window has the focus
# then: Wine sees keys only on its own windows).
(
  while :; do
    if [ -e "$press" ]; then
      sleep 0.2
      xdotool key ctrl+shift+r
      rm -f "$press"
    fi
    sleep 0.05
  done
) &
presser=$!

# A hang must not outlive the test: cleanup still stops Wine afterwards.
timeout -k 5 120 wine "$exe"
