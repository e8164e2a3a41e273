// Ctrl+Shift+R as a passive key grab on the root window, on a thread and an
// X connection of its own, until a stop request.

#include <thread>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/hotkey.h"
#include "platform/x11/stopwait.h"
#include "platform/x11/xlib.h"

namespace kestrune::platform {

namespace {

// The modifier bit that Num_Lock sets (Mod2 on most keymaps); 0 when none.
unsigned numLockMask(Display* dpy) {
  unsigned mask = 0;
  const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(dpy);
  if (!map) return 0;
  for (int mod = 0; numLock && mod < 8; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[mod * map->max_keypermod + k] == numLock) mask = 1u << mod;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

// A grab matches one exact modifier state, so Ctrl+Shift is grabbed once per
// combination of the lock modifiers that may be on.
std::vector<unsigned> grabStates(unsigned numLock) {
  std::vector<unsigned> states;
  for (unsigned lock : {0u, unsigned(LockMask)}) {
    for (unsigned num : {0u, numLock}) {
      states.push_back(ControlMask | ShiftMask | lock | num);
      if (!numLock) break;
    }
  }
  return states;
}

}  // namespace

void ListenForHotkey(std::stop_token stop, const std::function<void()>& pressed, const LogFn& log) {
  InitThreads();
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    log(kHotkeyRefused);
    return;
  }
  const Window root = DefaultRootWindow(dpy);
  const KeyCode key = XKeysymToKeycode(dpy, XK_r);
  const auto states = grabStates(numLockMask(dpy));
  int refused = key ? 0 : -1;
  if (key) {
    x11::ErrorTrap trap(dpy);
    for (unsigned s : states) XGrabKey(dpy, key, s, root, False, GrabModeAsync, GrabModeAsync);
    // Another client holding any of them gets us BadAccess: take none then.
    refused = trap.sync();
    if (refused) {
      for (unsigned s : states) XUngrabKey(dpy, key, s, root);
      trap.sync();
    }
  }
  if (refused) {
    log(kHotkeyRefused);
    XCloseDisplay(dpy);
    return;
  }
  log(kHotkeyRegistered);
  // Woken by the connection or by the stop request; XPending reads what came.
  x11::StopWait wait(std::move(stop));
  do {
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == KeyPress && ev.xkey.keycode == key) pressed();
    }
  } while (wait.readable(ConnectionNumber(dpy)));
  for (unsigned s : states) XUngrabKey(dpy, key, s, root);
  XCloseDisplay(dpy);
}

std::jthread StartHotkeyListener(Chan<Signal>& out, LogFn log) {
  return std::jthread([&out, log = std::move(log)](std::stop_token stop) {
    ListenForHotkey(std::move(stop), [&out] { out.trySend(Signal{}); }, log);
  });
}

}  // namespace kestrune::platform
