# Shared by the tests that run Windows builds under Wine: sourced, never run.
#   wine_skip_without TOOL...    exit 77 (skipped) when wine, mingw or a tool is missing
#   wine_build SRC CMD...        run CMD in SRC (win32 preset configured first);
#                                on failure show its output and fail the test
#   wine_prefix BIN              a Wine prefix of the test's own under BIN

skip() { echo "skipped: $*"; exit 77; }

wine_skip_without() {
  command -v wine >/dev/null || skip "wine is not installed"
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || skip "mingw-w64 (posix) is not installed"
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
  # The caller's sanitizer settings mean nothing to Windows programs.
  unset ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS LSAN_OPTIONS LD_PRELOAD
  # Wine turns command lines into UTF-16 through the locale's character set.
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
}

# Configured once; ninja re-runs CMake by itself when a CMakeLists.txt changes.
wine_build() {
  local src="$1" log
  shift
  log="$(mktemp)"
  if ! (
    cd "$src"
    [ -f build/win32/build.ninja ] || cmake --preset win32
    "$@"
  ) >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    echo "wine: the Windows build failed"
    exit 1
  fi
  rm -f "$log"
}

wine_prefix() {
  export WINEPREFIX="$1/wine-prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
}
