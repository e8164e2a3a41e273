#!/usr/bin/env bash
# kestrune.exe under Wine on the current X display (the win32 preset is built
# when needed): options and exit statuses, the single instance, recording into
# a directory with a non-ASCII name, the tray icon and its menu in Wine's own
# tray window, the main window, an Explorer restart, and a session end. Exit
# status 77 (skipped) without wine, mingw or a display.
# Usage: wine_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src="$1"
bin="$2"

. "$src/tests/support/wine.sh"
wine_skip_without xdotool sqlite3 import convert identify unzip
[ -n "${DISPLAY:-}" ] || skip "DISPLAY is not set"
wine_build "$src" cmake --build --preset win32 --target kestrune wine_helper common_file_win32_test ui_fonts_win32_test
exe="$src/build/win32/src/app/kestrune.exe"
helper="$src/build/win32/tests/app/wine_helper.exe"
file_test="$src/build/win32/tests/common/common_file_win32_test.exe"
fonts_test="$src/build/win32/tests/ui/ui_fonts_win32_test.exe"

wine_prefix "$bin"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

log=""
fail() {
  echo "FAIL: $*"
  if [ -n "$log" ] && [ -f "$log" ]; then
    echo "--- event log"
    cat "$log"
  fi
  exit 1
}
step() { echo "== $*"; }
winpath() { local p="${1//\//\\}"; printf 'Z:%s' "$p"; }
# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local limit="$1"
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.3
  done
}
has_line() { [ -f "$log" ] && grep -qF -- "$1" "$log"; }
gone() { ! kill -0 "$1" 2>/dev/null; }

cd "$work"

step "file operations in a folder with a non-ASCII name"
wine "$file_test" "$(winpath "$work/Dateien-ö")" || fail "file operations"
[ -f "$work/Dateien-ö/Müller/Bilder/session-recorder.log" ] || fail "the folders' names are not UTF-8 on the Linux side"

step "the window's fonts: the embedded faces, Chinese from a font the system lists"
wine "$fonts_test" || fail "fonts"

step "-h ends with status 0 and the usage"
set +e
wine "$exe" -h 2>help.err >/dev/null
rc=$?
set -e
[ $rc -eq 0 ] || fail "-h: status $rc"
grep -q -- "-config" help.err || fail "-h: no usage on standard error: $(cat help.err)"

step "a broken configuration ends with status 1 before the output directory exists"
printf 'interval_seconds: [\noutput_dir: broken-out\n' >broken.yaml
set +e
wine "$exe" -config broken.yaml 2>broken.err >/dev/null
rc=$?
set -e
[ $rc -eq 1 ] || fail "broken configuration: status $rc"
grep -q "^config laden:" broken.err || fail "broken configuration: $(cat broken.err)"
[ ! -e broken-out ] && [ ! -e screenshots ] || fail "broken configuration: an output directory was created"

# Recording into (and configured from) folders with non-ASCII names.
out="$work/Müller/Bilder"
log="$out/session-recorder.log"
mkdir -p "$work/Müller"
cat >"$work/Müller/kestrune-ä.yaml" <<EOF
interval_seconds: 1
output_dir: '$(winpath "$out")'
idle_timeout_minutes: 0
retention_days: 0
EOF

step "recording into $out"
wine "$exe" -config "Müller/kestrune-ä.yaml" >run.out 2>run.err &
kpid=$!
pids+=($kpid)
# A stored shot: "Gespeichert: exe - title", or "Mon N: ..." per monitor.
has_shot() { [ -f "$log" ] && grep -qE "\] (Gespeichert|Mon [0-9]+): $1" "$log"; }
started() { [ -f "$log" ] && grep -q "Sitzung gestartet" "$log"; }
wait_for 60 started || fail "recording did not start: $(cat run.err)"

# The tray window takes the focus when it appears, and the program never
# records its own windows: a window of the test in front changes the screen,
# so a tick stores it, the first shot in the folder.
step "a window of the test in front"
title="Kestrune Testfenster ü"
wine "$helper" window "$title" >window.out 2>&1 &
pids+=($!)
wait_for 30 grep -q shown window.out || fail "the helper window did not show"
wait_for 60 has_shot "wine_helper.exe - $title" || fail "no shot of the helper window"

# A word that is in no title, only in a real program's window: the shots'
# recognised text holds it, and the search's index finds it, also inside.
step "a word shown in Notepad is found in the recognised text"
printf 'Lieferschein Zahnradfabrik Friedrichshafen\r\n' >notiz.txt
# 12 pt, as editors are set up for reading; Wine's default is a 10-pixel font.
wine reg add 'HKCU\Software\Microsoft\Notepad' /v iPointSize /t REG_DWORD /d 120 /f >/dev/null 2>&1
wine notepad "$(winpath "$work/notiz.txt")" >/dev/null 2>&1 &
pids+=($!)
wait_for 60 has_shot "notepad.exe - " || fail "no shot of Notepad"
db="$out/recorder.db"
# Shots whose recognised lines hold the folded text $1 (3 letters or more),
# through the trigram index as the search uses it: all its trigrams, then the
# whole text.
text_hits() {
  local i terms=""
  for ((i = 0; i + 3 <= ${#1}; i++)); do terms+="${terms:+ AND }\"${1:i:3}\""; done
  sqlite3 "$db" "SELECT COUNT(DISTINCT l.shot_id) FROM text_fts f JOIN shot_lines l ON l.line_id = f.rowid
                 WHERE text_fts MATCH '$terms' AND instr(f.folded, '$1') > 0" 2>/dev/null
}
found() { [ "$(text_hits "$1")" -ge 1 ] 2>/dev/null; }
recognised=$SECONDS
wait_for 240 found zahnradfabrik || fail "the word from Notepad was not recognised: $(sqlite3 "$db" \
  "SELECT group_concat(text, ' | ') FROM text_lines" 2>&1 | head -c 2000)"
echo "   recognised after about $((SECONDS - recognised)) s"
found radfabrik || fail "the index does not find a part of the word"
[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM screenshots WHERE window_title LIKE '%Zahnradfabrik%'")" = 0 ] ||
  fail "the word is in a title, so the test proves nothing"
wine "$helper" close "notiz.txt - Notepad" || true

step "a second start ends at once with status 0, says nothing and opens the gallery of the first"
set +e
timeout 30 wine "$exe" -h >second.out 2>second.err
rc=$?
set -e
[ $rc -eq 0 ] || fail "second instance: status $rc"
[ ! -s second.err ] && [ ! -s second.out ] || fail "second instance wrote: $(cat second.out second.err)"
first_window() { xdotool search --onlyvisible --name '^Kestrune$' 2>/dev/null | head -1; }
first_open() { [ -n "$(first_window)" ]; }
first_closed() { [ -z "$(first_window)" ]; }
wait_for 60 first_open || fail "the first instance opened no window"
wine "$helper" close Kestrune || fail "could not close the main window"
wait_for 30 first_closed || fail "the main window did not close"

# Wine's own tray window (no XEmbed host runs) at the top left.
step "the tray icon in Wine's tray window"
tray_window() { xdotool search --onlyvisible --name "Wine System Tray" 2>/dev/null | head -1; }
tray_shown() { [ -n "$(tray_window)" ]; }
wait_for 30 tray_shown || fail "no Wine System Tray window"
tray="$(tray_window)"

menu_windows() { xdotool search --onlyvisible --class "kestrune.exe" 2>/dev/null | sort; }
# Opens the menu with a click (button $1, default the right one) and prints
# the menu window's id.
# A click can go astray while Wine re-adds the icon (after TaskbarCreated):
# up to three clicks, on the tray window as it is now.
open_menu() {
  local before after menu="" try end now
  before="$(menu_windows)"
  for try in 1 2 3; do
    now="$(tray_window)"
    [ -z "$now" ] || tray="$now"
    xdotool mousemove --window "$tray" 8 10 click "${1:-3}"
    end=$((SECONDS + 5))
    while [ -z "$menu" ] && [ $SECONDS -lt $end ]; do
      sleep 0.3
      after="$(menu_windows)"
      menu="$(comm -13 <(echo "$before") <(echo "$after") | head -1)"
    done
    [ -z "$menu" ] || break
  done
  [ -n "$menu" ] || return 1
  sleep 0.5  # drawn
  echo "$menu"
}
# Clicks the entry of the open menu at position $2 (0-based, separators
# included): the rows are found on a picture of the menu window, separators
# being the rows that are mostly line.
click_entry() {
  local menu="$1" index="$2"
  import -window "$menu" "$work/menu.png"
  convert "$work/menu.png" -colorspace gray -depth 8 "$work/menu.pgm"
  local y
  y="$(python3 "$src/tests/app/menu_rows.py" "$work/menu.pgm" "$index" isiiiisisisi)" ||
    fail "menu rows not found"
  xdotool mousemove --window "$menu" 30 "$y" click 1
}

step "the menu opens; \"Pausieren\" pauses"
menu="$(open_menu)" || fail "the menu did not open"
import -window root "$bin/wine-tray-menu.png"  # to look at
click_entry "$menu" 7
wait_for 20 has_line "Aufnahme pausiert" || fail "no pause in the log"

step "a left click opens the menu too; \"ZIP exportieren\" writes an archive unzip accepts"
menu="$(open_menu 1)" || fail "the menu did not open on a left click"
click_entry "$menu" 9
wait_for 60 has_line "ZIP-Export: " || fail "no export in the log"
zip_line="$(grep -F "ZIP-Export: " "$log" | tail -1)"
case "$zip_line" in *" Screenshots -> "*) ;; *) fail "export failed: $zip_line" ;; esac
zip_path="${zip_line##* -> Z:}"
zip_path="${zip_path//\\//}"
unzip -tq "$zip_path" >/dev/null || fail "unzip -t refuses $zip_path"

# The main window (OpenGL through Mesa): open from the menu, drawn, closed
# with its close box while the program goes on. It is not left open: it
# would cover Wine's tray window.
step "\"Galerie...\" opens the main window; closing it leaves the program running"
main_window() { xdotool search --onlyvisible --name '^Kestrune$' 2>/dev/null | head -1; }
main_open() { [ -n "$(main_window)" ]; }
main_closed() { [ -z "$(main_window)" ]; }
# Drawn: a picture of it has more than a few colours (text, sidebar, shots).
drawn() {
  import -window "$1" "$work/main.png" 2>/dev/null &&
    [ "$(convert "$work/main.png" -format %k info:)" -gt 64 ]
}
menu="$(open_menu)" || fail "the menu did not open"
click_entry "$menu" 4
opened=$SECONDS
wait_for 60 main_open || fail "no main window after Galerie..."
win="$(main_window)"
wait_for 30 drawn "$win" || fail "the main window stays blank ($(convert "$work/main.png" -format %k info:) colours)"
echo "   main window drawn after about $((SECONDS - opened)) s"
import -window root "$bin/wine-main-window.png"  # to look at
wine "$helper" close Kestrune || fail "could not close the main window"
wait_for 30 main_closed || fail "the main window did not close"
sleep 1
kill -0 "$kpid" 2>/dev/null || fail "kestrune.exe ended with its window"

step "a double click on the tray icon opens the main window"
now="$(tray_window)"
[ -z "$now" ] || tray="$now"
xdotool mousemove --window "$tray" 8 10 click --repeat 2 --delay 100 1
wait_for 30 main_open || fail "no main window after a double click on the icon"
wine "$helper" close Kestrune || fail "could not close the main window"
wait_for 30 main_closed || fail "the main window did not close"

step "an Explorer restart (TaskbarCreated) keeps the icon and its menu"
wine "$helper" taskbar || fail "broadcasting TaskbarCreated failed"
sleep 1
menu="$(open_menu)" || fail "no menu after TaskbarCreated"

step "\"Beenden\" ends with status 0 and a sound database"
click_entry "$menu" 11
wait_for 30 gone "$kpid" || fail "kestrune.exe still runs after Beenden"
set +e
wait "$kpid"
rc=$?
set -e
[ $rc -eq 0 ] || fail "Beenden: status $rc"
db="$out/recorder.db"
[ "$(sqlite3 "$db" "PRAGMA integrity_check")" = ok ] || fail "integrity_check"
rows="$(sqlite3 "$db" "SELECT COUNT(*) FROM screenshots WHERE window_title = '$title' AND process_name = 'wine_helper.exe'")"
[ "$rows" -ge 1 ] || fail "no row with the helper window's title and exe"
read -r w h < <(sqlite3 -separator ' ' "$db" \
  "SELECT width, height FROM screenshots ORDER BY id DESC LIMIT 1")
sqlite3 "$db" "SELECT writefile('$work/shot.jpg', jpeg_data) FROM screenshots ORDER BY id DESC LIMIT 1" >/dev/null
[ "$(identify -format '%w %h' "$work/shot.jpg")" = "$w $h" ] || fail "the JPEG is not ${w}x$h"
screen="$(xdpyinfo | awk '/dimensions:/{print $2}')"
[ "${w}x$h" = "$screen" ] || fail "shot ${w}x$h, Wine's display $screen"
has_line "Sitzung gestartet: " || fail "no session line in the log"

step "a session end closes the database"
out="$work/plain"
log="$out/session-recorder.log"
printf 'interval_seconds: 1\noutput_dir: plain\nidle_timeout_minutes: 0\nretention_days: 0\n' >plain.yaml
wine "$exe" -config plain.yaml >/dev/null 2>plain.err &
kpid=$!
pids+=($kpid)
wait_for 60 started || fail "recording did not start in the plain directory: $(cat plain.err)"
# Again a window of the test in front of the tray window.
wine "$helper" window "Kestrune Sitzungsende" >window2.out 2>&1 &
pids+=($!)
wait_for 60 has_shot "" || fail "no shot in the plain directory: $(cat plain.err)"
wine "$helper" endsession || fail "the session end was not delivered"
wait_for 30 gone "$kpid" || fail "kestrune.exe still runs after the session end"
set +e
wait "$kpid"
rc=$?
set -e
[ $rc -eq 0 ] || fail "session end: status $rc"
[ ! -s "$out/recorder.db-wal" ] || fail "the database was not closed (WAL left)"
[ "$(sqlite3 "$out/recorder.db" "PRAGMA integrity_check")" = ok ] || fail "integrity_check after the session end"
[ "$(sqlite3 "$out/recorder.db" "SELECT COUNT(*) FROM screenshots")" -ge 1 ] || fail "no rows after the session end"

echo "wine: kestrune.exe passed"
