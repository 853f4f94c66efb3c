#include "platform/linux/x11/x11_clipboard.h"

#include <X11/Xatom.h>
#include <glib.h>

#include <vector>

#include "platform/linux/clipboard_types.h"

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr const char* textTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING"};
}  // namespace

bool X11Clipboard::connect() {
  if (x_) return true;
  x_ = XConnection::open();
  if (!x_) return false;
  x_->helperWindow();
  x_->watch([this] { readEvents(); });
  return true;
}

void X11Clipboard::prepareForNewContents(bool) {
  // Only this host has the selection; it travels nowhere else.
  text_.clear();
  secret_ = false;
  extra_.clear();
  // The primary selection carries only what a paste offered it.
  if (primaryOwned_) {
    XSetSelectionOwner(x_->display(), x_->atom("PRIMARY"), None, x_->serverTime());
    XFlush(x_->display());
    primaryOwned_ = false;
  }
}

bool X11Clipboard::setString(std::string_view text) {
  if (!connect()) return false;
  text_.assign(text);
  Display* display = x_->display();
  Atom clipboard = x_->atom("CLIPBOARD");
  ownedSince_ = x_->serverTime();
  XSetSelectionOwner(display, clipboard, x_->helperWindow(), ownedSince_);
  owned_ = XGetSelectionOwner(display, clipboard) == x_->helperWindow();
  return owned_;
}

bool X11Clipboard::offerAsPrimary() {
  if (!owned_) return false;
  Display* display = x_->display();
  Atom primary = x_->atom("PRIMARY");
  XSetSelectionOwner(display, primary, x_->helperWindow(), x_->serverTime());
  primaryOwned_ = XGetSelectionOwner(display, primary) == x_->helperWindow();
  return primaryOwned_;
}

bool X11Clipboard::setData(std::string_view data, std::string_view type) {
  if (!owned_) return false;
  if (type == concealedType) {
    secret_ = true;
  } else if (type != transientType) {  // no X convention; the secret mark keeps it out of history
    extra_[std::string(type)] = std::string(data);
  }
  return true;
}

void X11Clipboard::readEvents() {
  Display* display = x_->display();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionClear && event.xselectionclear.window == x_->helperWindow()) {
      if (event.xselectionclear.selection == x_->atom("PRIMARY")) {
        primaryOwned_ = false;
        continue;
      }
      owned_ = false;
      text_.clear();
      extra_.clear();
      // The primary selection was a copy of what is now gone.
      if (primaryOwned_) XSetSelectionOwner(display, x_->atom("PRIMARY"), None, x_->serverTime());
      primaryOwned_ = false;
    } else if (event.type == SelectionRequest) {
      answer(event.xselectionrequest);
    }
  }
}

void X11Clipboard::answer(const XSelectionRequestEvent& request) {
  // Old clients name no property: the target doubles as one.
  Atom property = request.property == None ? request.target : request.property;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  bool selectionOurs = (owned_ && request.selection == x_->atom("CLIPBOARD")) ||
                       (primaryOwned_ && request.selection == x_->atom("PRIMARY"));
  bool ours = selectionOurs && request.owner == x_->helperWindow();
  reply.xselection.property = ours && serve(request, property) ? property : None;
  XSendEvent(x_->display(), request.requestor, False, NoEventMask, &reply);
  XFlush(x_->display());
}

bool X11Clipboard::serve(const XSelectionRequestEvent& request, Atom property) {
  Display* display = x_->display();
  auto put = [&](Atom type, const std::string& bytes) {
    // Larger than one request can carry: refused rather than cut short.
    long limit = XExtendedMaxRequestSize(display) > 0 ? XExtendedMaxRequestSize(display) : XMaxRequestSize(display);
    if (static_cast<long>(bytes.size()) > limit * 4 - 1024) return false;
    XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    return true;
  };
  Atom target = request.target;
  if (target == x_->atom("TARGETS")) {
    std::vector<Atom> targets = {x_->atom("TARGETS"), x_->atom("TIMESTAMP")};
    for (const char* name : textTargets) targets.push_back(x_->atom(name));
    if (secret_) targets.push_back(x_->atom(passwordHint));
    for (const auto& [type, data] : extra_) targets.push_back(x_->atom(type.c_str()));
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
    return true;
  }
  if (target == x_->atom("TIMESTAMP")) {
    long stamp = static_cast<long>(ownedSince_);
    XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&stamp), 1);
    return true;
  }
  if (target == XA_STRING) {
    ++textReads_;
    return put(XA_STRING, latin1(text_));
  }
  for (const char* name : textTargets) {
    if (target != x_->atom(name)) continue;
    ++textReads_;
    return put(target == x_->atom("TEXT") ? x_->atom("UTF8_STRING") : target, text_);
  }
  if (secret_ && target == x_->atom(passwordHint)) return put(target, "secret");
  for (const auto& [type, data] : extra_) {
    if (target == x_->atom(type.c_str())) return put(target, data);
  }
  return false;
}

}  // namespace quorvel::platform::linuxdesktop
