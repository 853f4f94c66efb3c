#include "platform/linux/x11/x11_connection.h"

#include <X11/Xatom.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

namespace quorvel::platform::linuxdesktop {
namespace {

// Xlib's default handlers end the process on any protocol error; a refused
// grab or a window that vanished between two requests is normal here.
int ignoreError(Display*, XErrorEvent*) { return 0; }

std::atomic<bool> lost{false};
std::mutex lostMutex;
std::function<void()> lostHandler;

// Xlib calls this first on a broken connection; returning lets it go on to
// the exit handler below instead of ending the process with status 1.
int connectionLost(Display*) { return 0; }

// Returning from here leaves the connection dead (its calls fail) and the
// process running, so that it can end the orderly way.
void connectionLostExit(Display*, void*) {
  if (lost.exchange(true)) return;
  std::function<void()> handler;
  {
    std::lock_guard lock(lostMutex);
    handler = lostHandler;
  }
  if (handler) {
    handler();
  } else {
    std::fputs("quorvel: lost the connection to the X server\n", stderr);
    std::_Exit(0);
  }
}

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(connectionLost);
  });
}

}  // namespace

struct XConnection::Source {
  GSource base;
  GPollFD poll;
  Display* display;
  std::function<void()>* handler;
};

std::unique_ptr<XConnection> XConnection::open() {
  initialiseOnce();
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  Display* display = XOpenDisplay(name);
  if (!display) return nullptr;
  XSetIOErrorExitHandler(display, connectionLostExit, nullptr);
  return std::unique_ptr<XConnection>(new XConnection(display));
}

XConnection::~XConnection() {
  if (source_) {
    delete source_->handler;
    g_source_destroy(&source_->base);
    g_source_unref(&source_->base);
  }
  if (helper_ != None) XDestroyWindow(display_, helper_);
  XCloseDisplay(display_);
}

void XConnection::watch(std::function<void()> handler) {
  static GSourceFuncs funcs = {
      [](GSource* s, gint* timeout) -> gboolean {
        *timeout = -1;
        return !lost && XQLength(reinterpret_cast<Source*>(s)->display) > 0;
      },
      [](GSource* s) -> gboolean {
        auto* source = reinterpret_cast<Source*>(s);
        if (lost) return FALSE;  // a dead connection has nothing to serve
        return XQLength(source->display) > 0 || (source->poll.revents & (G_IO_IN | G_IO_HUP | G_IO_ERR));
      },
      [](GSource* s, GSourceFunc, gpointer) -> gboolean {
        (*reinterpret_cast<Source*>(s)->handler)();
        return G_SOURCE_CONTINUE;
      },
      nullptr, nullptr, nullptr};
  if (source_) return;
  source_ = reinterpret_cast<Source*>(g_source_new(&funcs, sizeof(Source)));
  source_->display = display_;
  source_->handler = new std::function<void()>(std::move(handler));
  source_->poll.fd = ConnectionNumber(display_);
  source_->poll.events = G_IO_IN | G_IO_HUP | G_IO_ERR;
  g_source_add_poll(&source_->base, &source_->poll);
  g_source_attach(&source_->base, nullptr);
}

Window XConnection::helperWindow() {
  if (helper_ == None) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    helper_ = XCreateWindow(display_, root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
  }
  return helper_;
}

Time XConnection::serverTime() {
  Window window = helperWindow();
  Atom stamp = atom("QUORVEL_TIMESTAMP");
  XChangeProperty(display_, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  // The notification of our own change carries the time; nothing else on this
  // window can delay it.
  XIfEvent(
      display_, &event,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        return e->type == PropertyNotify && e->xproperty.window == *reinterpret_cast<Window*>(arg);
      },
      reinterpret_cast<XPointer>(&window));
  return event.xproperty.time;
}

void setConnectionLostHandler(std::function<void()> handler) {
  std::lock_guard lock(lostMutex);
  lostHandler = std::move(handler);
}

}  // namespace quorvel::platform::linuxdesktop
