#!/usr/bin/env bash
# The Windows installer under Wine: a silent install, a broken config.yaml
# reported in a message box, the program started from its Start-menu
# shortcut (in the data folder), a second start that opens the gallery of the
# first, the Run value and the uninstall entry, a silent uninstall that ends
# the running program, removes the program folder and keeps the recordings;
# then the window at 150 % and 200 % fits the screen. Exit status 77
# (skipped) without wine, mingw or a display. Needs scripts/package's
# installer (built here when missing).
# Usage: wine_install_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src="$1"
bin="$2"

. "$src/tests/support/wine.sh"
wine_skip_without makensis xdotool sqlite3 import
[ -n "${DISPLAY:-}" ] || skip "DISPLAY is not set"

version="$(sed -n 's/^project(kestrune VERSION \([0-9][0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
setup="$src/dist/kestrune-$version-setup.exe"
wine_build "$src" sh -c '{ [ -s "$0" ] || scripts/package windows; } && cmake --build --preset win32 --target wine_helper' "$setup"
helper="$src/build/win32/tests/app/wine_helper.exe"
exe_release="$src/build/win32-release/src/app/kestrune.exe"

wine_prefix "$bin"

work="$(mktemp -d)"
pids=()
setdpi() { wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  setdpi 96 || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }
wait_for() {
  local limit="$1"
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.3
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }
unixpath() { winepath -u "$1" 2>/dev/null; }
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
regvalue() {  # key value: the data of a value, empty when there is none
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
main_window() { xdotool search --onlyvisible --name '^Kestrune$' 2>/dev/null | head -1; }
main_open() { [ -n "$(main_window)" ]; }

localappdata="$(winvar LOCALAPPDATA)"
instdir_win="$localappdata\\Programs\\Kestrune"
instdir="$(unixpath "$instdir_win")"
datadir="$(unixpath "$localappdata\\Kestrune")"
shortcut_win="$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Kestrune.lnk"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrune'
[ -n "$instdir" ] && [ -n "$datadir" ] || fail "no LOCALAPPDATA in the prefix"
# What an earlier, failed run left.
wine reg delete "$run_key" /v Kestrune /f >/dev/null 2>&1 || true
wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
rm -rf "$instdir" "$datadir" "$(unixpath "$shortcut_win")"

step "a silent install (setup.exe /S)"
start=$SECONDS
wine "$setup" /S || fail "setup.exe /S: status $?"
wineserver -w
echo "   took $((SECONDS - start)) s"
[ -f "$instdir/kestrune.exe" ] || fail "no $instdir/kestrune.exe"
[ -f "$instdir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$(unixpath "$shortcut_win")" ] || fail "no Start-menu shortcut"
[ -d "$datadir" ] || fail "no data folder $datadir"

step "the Run value and the uninstall entry"
[ "$(regvalue "$run_key" Kestrune)" = "\"$instdir_win\\kestrune.exe\"" ] ||
  fail "Run value: $(regvalue "$run_key" Kestrune)"
[ "$(regvalue "$uninstall_key" DisplayName)" = Kestrune ] || fail "DisplayName"
[ "$(regvalue "$uninstall_key" DisplayVersion)" = "$version" ] || fail "DisplayVersion"
[ "$(regvalue "$uninstall_key" Publisher)" = Kestrune ] || fail "Publisher"
[ "$(regvalue "$uninstall_key" DisplayIcon)" = "$instdir_win\\kestrune.exe,0" ] || fail "DisplayIcon"
size="$(regvalue "$uninstall_key" EstimatedSize)"
[ -n "$size" ] && [ $((size)) -gt 1000 ] || fail "EstimatedSize: $size"
[ "$(regvalue "$uninstall_key" UninstallString)" = "\"$instdir_win\\uninstall.exe\"" ] || fail "UninstallString"

step "a broken config.yaml in the data folder: a message box from the shortcut's start"
printf 'interval_seconds: [\n' >"$datadir/config.yaml"
wine start "$shortcut_win" >/dev/null 2>&1
box() { [ -n "$(xdotool search --onlyvisible --name '^Kestrune$' 2>/dev/null)" ]; }
wait_for 60 box || fail "no window titled Kestrune"
sleep 1
import -window root "$bin/wine-start-error.png"  # to look at
text="$(wine "$helper" dialogtext Kestrune | tr -d '\r')"
grep -q "^config laden: " <<<"$text" || fail "the box says: $text"
wine "$helper" dialogok Kestrune || fail "could not press OK"
ended() { test -z "$(pgrep -f 'Programs.Kestrune.kestrune.exe')"; }
if ! wait_for 15 ended; then
  # What keeps it: the box, a crash dialog, another process?
  echo "   still running 15 s after OK; windows:"
  xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do echo "     $(xdotool getwindowname "$w" 2>/dev/null)"; done
  ps -eo pid,args | grep -i '[w]ine\|[k]estrune' | sed 's/^/     /'
  import -window root "$bin/wine-start-error-after-ok.png"
  # A press that reached the box before it took input is pressed again.
  wine "$helper" dialogok Kestrune && echo "   the box was still open: OK pressed again"
  wait_for 15 ended || fail "the program still runs after OK"
fi
[ ! -e "$datadir/screenshots" ] || fail "a broken configuration created the output directory"
rm "$datadir/config.yaml"

step "started from its shortcut, it records into the data folder"
printf 'interval_seconds: 1\nidle_timeout_minutes: 0\n' >"$datadir/config.yaml"
wine start "$shortcut_win" >/dev/null 2>&1
has_shot() { [ -f "$datadir/screenshots/session-recorder.log" ] && grep -q "Gespeichert\|Mon 0" "$datadir/screenshots/session-recorder.log"; }
wait_for 60 has_shot || fail "no recording in $datadir/screenshots"

step "a second start exits 0 and opens the gallery of the first"
! main_open || fail "a main window before the second start"
set +e
timeout 30 wine "$instdir/kestrune.exe" >"$work/second.out" 2>&1
rc=$?
set -e
[ $rc -eq 0 ] || fail "second start: status $rc"
wait_for 60 main_open || fail "the first instance opened no window"
sleep 2
import -window root "$bin/wine-second-start.png"  # to look at

step "a silent uninstall ends the program, removes the program folder and keeps the recordings"
wine "$instdir/uninstall.exe" /S || fail "uninstall.exe /S: status $?"
# The uninstaller runs on from a copy in the temporary folder.
wait_for 60 test ! -e "$instdir" || fail "the program folder is still there: $(ls "$instdir")"
wineserver -w
[ -z "$(pgrep -f 'Programs.Kestrune.kestrune.exe')" ] || fail "the program still runs"
[ ! -e "$(unixpath "$shortcut_win")" ] || fail "the shortcut is still there"
[ -z "$(regvalue "$run_key" Kestrune)" ] || fail "the Run value is still there"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
[ -f "$datadir/screenshots/recorder.db" ] || fail "the recordings were removed"
[ "$(sqlite3 "$datadir/screenshots/recorder.db" "PRAGMA integrity_check")" = ok ] || fail "integrity_check"

step "the window fits the screen at 150 % and 200 %"
screen="$(xdpyinfo | awk '/dimensions:/{print $2}')"
sw="${screen%x*}"
sh="${screen#*x}"
for dpi in 144 192; do
  setdpi $dpi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  mkdir -p "$work/dpi$dpi"
  (cd "$work/dpi$dpi" && exec wine "$exe_release" -interval 3600) >/dev/null 2>&1 &
  kpid=$!
  pids+=($kpid)
  sleep 5
  wine "$exe_release" >/dev/null 2>&1 || true  # the second start opens the window
  wait_for 60 main_open || fail "$dpi dpi: no main window"
  sleep 3
  win="$(main_window)"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  import -window root "$bin/wine-window-$dpi-dpi.png"  # to look at
  echo "   $dpi dpi: ${WIDTH}x$HEIGHT at $X,$Y on ${sw}x$sh"
  # The window manager here adds its title bar above Wine's frame, which
  # moves the window down by that bar; its size must fit the work area.
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$sw" ] && [ "$HEIGHT" -lt $((sh - 20)) ] ||
    fail "$dpi dpi: the window ${WIDTH}x$HEIGHT at $X,$Y does not fit ${sw}x$sh"
  wine "$helper" endsession || fail "$dpi dpi: the session end was not delivered"
  wait_for 30 gone "$kpid" || fail "$dpi dpi: the program still runs"
done
setdpi 96

echo "wine: the installer passed"
