#!/usr/bin/env bash
# What users install, as scripts/package makes it: the Debian package passes
# lintian and holds what it lists; the portable ZIP holds the program, the
# German read-me and a licence text per library; the installer exists (the
# Wine test installs it). Exit status 77 (skipped) without the tools.
# Usage: package_test.sh SOURCE_DIR
set -euo pipefail
src="$1"

skip() { echo "skipped: $*"; exit 77; }
for tool in makensis dpkg-deb dpkg-shlibdeps lintian zip unzip x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS LD_PRELOAD

fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

cd "$src"
version="$(sed -n 's/^project(kestrune VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)"
step "scripts/package (version $version)"
start=$SECONDS
scripts/package >"${TMPDIR:-/tmp}/kestrune-package.log" 2>&1 || { cat "${TMPDIR:-/tmp}/kestrune-package.log"; fail "scripts/package"; }
echo "   took $((SECONDS - start)) s"
deb="dist/kestrune_${version}_amd64.deb"
zipfile="dist/kestrune-$version-portable.zip"
setup="dist/kestrune-$version-setup.exe"
for f in "$deb" "$zipfile" "$setup"; do [ -s "$f" ] || fail "$f is missing"; done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

step "lintian: no errors"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
! grep -q '^E: ' "$work/lintian.txt" || fail "lintian reports errors"

step "the package's fields"
[ "$(dpkg-deb -f "$deb" Package)" = kestrune ] || fail "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libsqlite3 libglfw3 libgtk-3 libayatana-appindicator3 libtesseract5 tesseract-ocr-deu tesseract-ocr-eng; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

step "dpkg -x holds what it lists"
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/kestrune usr/share/applications/kestrune.desktop usr/share/doc/kestrune/copyright \
         usr/share/doc/kestrune/changelog.gz; do
  [ -f "$work/root/$f" ] || fail "$f is not in the package"
done
for s in 16 24 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${s}x${s}/apps/kestrune.png"
  [ -f "$png" ] || fail "no ${s}x$s icon"
  [ "$(identify -format '%wx%h' "$png")" = "${s}x$s" ] || fail "the ${s}x$s icon is $(identify -format '%wx%h' "$png")"
done
[ -x "$work/root/usr/bin/kestrune" ] || fail "usr/bin/kestrune is not executable"
grep -qx 'Exec=kestrune' "$work/root/usr/share/applications/kestrune.desktop" || fail "the entry does not start kestrune"
grep -qx 'Icon=kestrune' "$work/root/usr/share/applications/kestrune.desktop" || fail "the entry has no icon"
set +e
# A lock of its own: a Kestrune running here would make this a second start.
XDG_RUNTIME_DIR="$work" "$work/root/usr/bin/kestrune" -h 2>"$work/help.txt"
rc=$?
set -e
[ $rc -eq 0 ] && grep -q -- "-config" "$work/help.txt" || fail "the packaged program does not answer -h ($rc)"

step "the portable ZIP"
unzip -tq "$zipfile" >/dev/null || fail "unzip -t"
unzip -q "$zipfile" -d "$work/zip"
z="$work/zip/Kestrune"
[ -f "$z/kestrune.exe" ] || fail "no kestrune.exe"
for model in deu eng; do
  [ -s "$z/tessdata/$model.traineddata" ] || fail "no recognition model $model beside kestrune.exe"
done
grep -q "Bei der Anmeldung starten" "$z/LIESMICH.txt" || fail "LIESMICH.txt says nothing about the start at login"
for word in Starten "Wohin die Daten gehen" Entfernen "$version"; do
  grep -q "$word" "$z/LIESMICH.txt" || fail "LIESMICH.txt lacks \"$word\""
done
for lib in sqlite3 yaml-cpp fmtlib libjpeg-turbo libarchive glfw3 imgui libz-mingw-w64 gcc-mingw-w64 mingw-w64 fonts-go leptonlib tesseract; do
  [ -s "$z/lizenzen/$lib.txt" ] || fail "no licence text of $lib"
done
[ "$(x86_64-w64-mingw32-objdump -p "$z/kestrune.exe" | grep -c 'DLL Name: lib')" -eq 0 ] ||
  fail "kestrune.exe needs a DLL of its own"
echo "   kestrune.exe: $(stat -c %s "$z/kestrune.exe") bytes, setup: $(stat -c %s "$setup") bytes"

echo "package: passed"
