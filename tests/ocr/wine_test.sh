#!/usr/bin/env bash
# Text recognition in the Windows build against the Linux one: lines rendered
# with a Debian font are read through Tesseract's C API by both builds of
# ocr_capi_check (the Windows one under Wine), which must find the words and
# agree on every word and box. The Windows program takes its language data
# from the tessdata folder beside itself, whatever the working directory or
# TESSDATA_PREFIX, also from folders whose names the code page cannot spell.
# Exit status 77 (skipped) without wine, mingw or ImageMagick.
# Usage: wine_test.sh SOURCE_DIR BINARY_DIR LINUX_PROGRAM
set -euo pipefail
src="$1"
bin="$2"
linux="$3"

. "$src/tests/support/wine.sh"
wine_skip_without convert
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || skip "no $font (fonts-dejavu-core)"
wine_build "$src" cmake --build --preset win32 --target ocr_capi_check
built="$src/build/win32/tests/ocr"
exe="$built/ocr_capi_check.exe"

wine_prefix "$bin"

work="$(mktemp -d)"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

# Screen-sized text: 15 px DejaVu Sans, dark on light as a dialog shows it.
convert -background white -fill black -font "$font" -pointsize 15 \
  label:$'Kestrune Systemeinstellungen\nRechnung 4711 für Müller, Größe geändert' \
  -bordercolor white -border 12 -depth 8 text.pgm
want=(Systemeinstellungen 4711 Müller, Größe geändert)

step "the Linux build reads the words (one thread)"
OMP_THREAD_LIMIT=1 "$linux" text.pgm deu+eng >linux.txt 2>linux.err || fail "Linux: $(cat linux.err)"
cat linux.txt
for w in "${want[@]}"; do
  grep -q -- "^$w " linux.txt || fail "Linux did not read \"$w\""
done

# Runs the Windows program from folder $1 (its copy there) with the working
# directory $2; the words go to the file $3 (a full path) without the carriage
# returns.
run_windows() {
  local dir="$1" cwd="$2" out="$3"
  (cd "$cwd" && timeout -k 5 120 wine "$dir/ocr_capi_check.exe" "$(printf 'Z:%s' "${work//\//\\}\\text.pgm")" deu+eng \
    >"$out.raw" 2>"$out.err") || fail "Windows ($dir): $(cat "$out.err")"
  tr -d '\r' <"$out.raw" >"$out"
}

step "the Windows build under Wine reads the same words in the same boxes"
run_windows "$built" "$work" "$work/windows.txt"
grep -q "tessdata: .*tessdata" windows.txt.err || fail "no language data beside the program: $(cat windows.txt.err)"
diff -u linux.txt windows.txt || fail "the Windows build read otherwise"

# The program and its data copied elsewhere, started from another folder with
# a TESSDATA_PREFIX that points nowhere: only the copy's data can serve.
mkdir elsewhere
for dir in "Programme-ü" "Программы"; do
  step "from a folder named $dir"
  mkdir -p "$work/$dir/tessdata"
  cp "$exe" "$work/$dir/"
  cp "$built"/tessdata/*.traineddata "$work/$dir/tessdata/"
  TESSDATA_PREFIX='Z:\nowhere' run_windows "$work/$dir" "$work/elsewhere" "$work/copy.txt"
  diff -u linux.txt copy.txt || fail "the copy in $dir read otherwise: $(cat copy.txt.err)"
done

echo "wine: text recognition passed"
