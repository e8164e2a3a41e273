# Virtual desktop for the tests and for `scripts/run --virtual`: one
# 3200x1080 X screen split into a 1920x1080 and a 1280x1024 monitor, openbox
# as window manager and a D-Bus session bus. Source it, then call
# desktop_start; desktop_stop runs on exit.

desktop_pids=()

desktop_stop() {
  local p
  for p in "${desktop_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "${DBUS_SESSION_BUS_PID:-}" ]; then kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true; fi
  desktop_pids=()
}

desktop_start() {
  # Xvfb takes the first free display number itself and says which once it
  # accepts clients: tests started side by side never share a desktop.
  local numfile i
  numfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 3200x1080x24 -noreset -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  desktop_pids+=($!)
  for i in $(seq 1 100); do
    [ -s "$numfile" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(tr -d '[:space:]' <"$numfile")"
  rm -f "$numfile"
  xdpyinfo >/dev/null 2>&1 || { echo "desktop: Xvfb did not start ($DISPLAY)" >&2; return 1; }
  xrandr --setmonitor LEFT 1920/508x1080/286+0+0 screen >/dev/null
  xrandr --setmonitor RIGHT 1280/339x1024/271+1920+0 none >/dev/null
  eval "$(dbus-launch --sh-syntax)"
  export DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID
  openbox >/dev/null 2>&1 &
  desktop_pids+=($!)
  # The window manager is up once it has claimed the root window.
  for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  trap desktop_stop EXIT
  echo "desktop: virtual display $DISPLAY (1920x1080 + 1280x1024)"
}

# An XEmbed tray host (trayer) at the top of the left monitor, for the tray
# tests and `scripts/run --virtual`. Call after desktop_start.
desktop_start_tray() {
  trayer --edge top --align left --widthtype request --height 32 --SetDockType true \
    --monitor 0 >/dev/null 2>&1 &
  desktop_pids+=($!)
  local i
  for i in $(seq 1 100); do
    xdotool search --classname trayer >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "desktop: trayer did not start" >&2
  return 1
}
