#!/usr/bin/env bash
# Builds the Windows test program (win32 preset) when needed and runs it
# under Wine on the current X display, with a Wine prefix of its own under the
# build directory. Exit status 77 (skipped) without wine, mingw or a display.
# Usage: wine_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src="$1"
bin="$2"

. "$src/tests/support/wine.sh"
wine_skip_without xdotool
[ -n "${DISPLAY:-}" ] || skip "DISPLAY is not set"
wine_build "$src" cmake --build --preset win32 --target platform_win32_test
exe="$src/build/win32/tests/platform/platform_win32_test.exe"

wine_prefix "$bin"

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
