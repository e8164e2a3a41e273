// The picture on the CLIPBOARD selection. The toolkit's own selection code
// serves text only, so the picture gets a connection and an unmapped window
// of its own and a thread that answers requests for TARGETS and image/png
// until another program takes the clipboard or the program ends.
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/clipboard.h"
#include "platform/x11/stopwait.h"
#include "platform/x11/xlib.h"

namespace kestrune::platform {

namespace {

struct Owner {
  Display* dpy = nullptr;
  Window win = 0;
  Atom clipboard = 0, targets = 0, png = 0;
  std::vector<uint8_t> data;
};

// One answer: the property set on the requestor's window, then the notice.
void answer(Owner& o, const XSelectionRequestEvent& r) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = r.display;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  reply.property = None;
  // Clients of old name no property: the target's name serves.
  const Atom prop = r.property != None ? r.property : r.target;
  // A requestor gone meanwhile is its own affair.
  x11::ErrorTrap trap(o.dpy);
  if (r.target == o.targets) {
    const Atom list[] = {o.targets, o.png};
    XChangeProperty(o.dpy, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list), 2);
    reply.property = prop;
  } else if (r.target == o.png) {
    XChangeProperty(o.dpy, r.requestor, prop, o.png, 8, PropModeReplace, o.data.data(),
                    static_cast<int>(o.data.size()));
    reply.property = prop;
  }
  XSendEvent(o.dpy, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  trap.sync();
}

void serve(std::stop_token stop, Owner o) {
  x11::StopWait wait(stop);
  for (bool owned = true; owned;) {
    if (XPending(o.dpy) == 0) {
      if (!wait.readable(ConnectionNumber(o.dpy))) break;
      continue;
    }
    XEvent ev;
    XNextEvent(o.dpy, &ev);
    if (ev.type == SelectionClear && ev.xselectionclear.selection == o.clipboard) owned = false;
    if (ev.type == SelectionRequest && ev.xselectionrequest.selection == o.clipboard) answer(o, ev.xselectionrequest);
  }
  XDestroyWindow(o.dpy, o.win);
  XCloseDisplay(o.dpy);
}

std::mutex serverMu;
std::jthread server;  // the current picture's; joined by the next copy or at the end

}  // namespace

void EndClipboard() {
  std::lock_guard lk(serverMu);
  server = {};
}

namespace {

}  // namespace

Status SetClipboardImage(std::span<const uint8_t> rgba, int width, int height) {
  EndClipboard();
  Owner o;
  o.data = EncodePng(rgba, width, height);
  if (o.data.empty()) return fail("Bild nicht kodierbar", ErrorKind::Invalid);
  o.dpy = XOpenDisplay(nullptr);
  if (o.dpy == nullptr) return fail("keine Verbindung zum X-Server", ErrorKind::Io);
  // Without the incremental transfer the picture must fit one request.
  long maxWords = XExtendedMaxRequestSize(o.dpy);
  if (maxWords == 0) maxWords = XMaxRequestSize(o.dpy);
  if (static_cast<long long>(o.data.size()) > static_cast<long long>(maxWords) * 4 - 1024) {
    XCloseDisplay(o.dpy);
    return fail(fmt::format("Bild zu gross fuer die Zwischenablage ({} Bytes)", o.data.size()), ErrorKind::Invalid);
  }
  o.clipboard = XInternAtom(o.dpy, "CLIPBOARD", False);
  o.targets = XInternAtom(o.dpy, "TARGETS", False);
  o.png = XInternAtom(o.dpy, "image/png", False);
  o.win = XCreateSimpleWindow(o.dpy, DefaultRootWindow(o.dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(o.dpy, o.clipboard, o.win, CurrentTime);
  if (XGetSelectionOwner(o.dpy, o.clipboard) != o.win) {
    XDestroyWindow(o.dpy, o.win);
    XCloseDisplay(o.dpy);
    return fail("Zwischenablage nicht belegbar", ErrorKind::Io);
  }
  std::lock_guard lk(serverMu);
  server = std::jthread(serve, std::move(o));
  return {};
}

}  // namespace kestrune::platform
