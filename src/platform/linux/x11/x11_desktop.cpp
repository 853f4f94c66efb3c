#include "platform/linux/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

namespace quorvel::platform::linuxdesktop {
namespace {

std::vector<unsigned long> cardinals(XConnection& x, Window window, const char* name, Atom type) {
  Atom actual;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(x.display(), window, x.atom(name), 0, 4096, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data && actual == type && format == 32) {
    auto* longs = reinterpret_cast<unsigned long*>(data);  // Xlib widens 32-bit items to long
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace

XConnection* X11Desktop::connection() {
  if (!x_ && !tried_) {
    tried_ = true;
    x_ = XConnection::open();
  }
  return x_.get();
}

std::optional<Window> X11Desktop::activeWindow(XConnection& x) {
  auto active = cardinals(x, x.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (active.empty() || active[0] == None) return std::nullopt;
  return static_cast<Window>(active[0]);
}

std::optional<Pid> X11Desktop::pidOf(XConnection& x, Window window) {
  auto pid = cardinals(x, window, "_NET_WM_PID", XA_CARDINAL);
  if (pid.empty() || pid[0] == 0 || pid[0] > 0x7fffffff) return std::nullopt;
  return static_cast<Pid>(pid[0]);
}

std::optional<Pid> X11Desktop::activePid() {
  std::lock_guard lock(mutex_);
  XConnection* x = connection();
  if (!x) return std::nullopt;
  auto window = activeWindow(*x);
  return window ? pidOf(*x, *window) : std::nullopt;
}

std::optional<std::string> X11Desktop::activeWindowClass() {
  std::lock_guard lock(mutex_);
  XConnection* x = connection();
  if (!x) return std::nullopt;
  auto window = activeWindow(*x);
  if (!window) return std::nullopt;
  XClassHint hint{};
  if (!XGetClassHint(x->display(), *window, &hint)) return std::nullopt;
  std::optional<std::string> name;
  if (hint.res_class && *hint.res_class) name = std::string(hint.res_class);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return name;
}

bool X11Desktop::activate(Pid pid) {
  std::lock_guard lock(mutex_);
  XConnection* x = connection();
  if (!x) return false;
  // Stacking order, bottom to top: the last match is the one used most recently.
  auto clients = cardinals(*x, x->root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  if (clients.empty()) clients = cardinals(*x, x->root(), "_NET_CLIENT_LIST", XA_WINDOW);
  std::optional<Window> target;
  for (unsigned long client : clients) {
    if (pidOf(*x, static_cast<Window>(client)) == pid) target = static_cast<Window>(client);
  }
  if (!target) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = *target;
  event.xclient.message_type = x->atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: the user asked for it
  event.xclient.data.l[1] = static_cast<long>(x->serverTime());
  event.xclient.data.l[2] = static_cast<long>(activeWindow(*x).value_or(None));
  bool sent = XSendEvent(x->display(), x->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x->display());
  return sent;
}

}  // namespace quorvel::platform::linuxdesktop
