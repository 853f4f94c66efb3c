#include "platform/linux/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <utility>
#include <cstring>

#include "platform/linux/xkb_key_codes.h"

namespace quorvel::platform::linuxdesktop {
namespace {

namespace Type = TapEventType;

class Tap : public EventTap {
 public:
  Tap(std::function<void()> stop) : stop_(std::move(stop)) {}
  ~Tap() override { stop_(); }
  // X never switches a selection or a grab off behind our back.
  void enable() override {}

 private:
  std::function<void()> stop_;
};

class KeyTap : public Tap {
 public:
  KeyTap(X11Keyboard& keyboard) : Tap([&keyboard] { keyboard.stopKeys(); }), keyboard_(keyboard) {}
  void setRemovableKeys(const std::vector<std::int64_t>& keycodes) override { keyboard_.setRemovableKeys(keycodes); }

 private:
  X11Keyboard& keyboard_;
};

class XTestSource : public KeyEventSource {
 public:
  XTestSource(X11Keyboard& keyboard, RunLoop& loop) : keyboard_(keyboard), loop_(loop) {}
  ~XTestSource() override {
    runOnMain<bool>(loop_, [this] {
      keyboard_.restoreGroup();
      keyboard_.resumeGrabs();
      return true;
    });
  }
  bool postKey(std::int64_t keycode, bool down, std::uint64_t flags, std::int64_t) override {
    // A key pressed with Control is a shortcut: sent in the group where it is Latin.
    bool shortcut = (flags & Modifier::Control) != 0;
    return runOnMain<bool>(loop_, [this, keycode, down, shortcut] { return keyboard_.post(keycode, down, shortcut); });
  }

 private:
  X11Keyboard& keyboard_;
  RunLoop& loop_;
};

void selectEvents(Display* display, Window root) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
  XISelectEvents(display, root, &mask, 1);
}

bool isXTestDevice(Display* display, const XIDeviceInfo& device) {
  Atom property = XInternAtom(display, "XTEST Device", True);
  if (property != None) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XIGetProperty(display, device.deviceid, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                      &after, &data) == Success) {
      bool marked = data && count > 0 && format == 8 && data[0] != 0;
      if (data) XFree(data);
      if (type != None) return marked;
    }
  }
  return device.name && std::strstr(device.name, "XTEST");
}

}  // namespace

X11Keyboard::X11Keyboard(RunLoop& loop, std::function<void(const std::string&)> log)
    : loop_(loop), log_(std::move(log)), router_([this](int code, bool down, bool repeat) {
        return decide(code, down, repeat);
      }) {}

X11Keyboard::~X11Keyboard() = default;

bool X11Keyboard::connectKeys() {
  if (keys_) return true;
  auto connection = XConnection::open();
  if (!connection) {
    connectFailure_ = noServer();
    return false;
  }
  Display* display = connection->display();
  int event, error;
  int major = 2, minor = 2;
  if (!XQueryExtension(display, "XInputExtension", &xiOpcode_, &event, &error) ||
      XIQueryVersion(display, &major, &minor) != Success || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    connectFailure_ = Unavailable{"unsupported", "the X server lacks XInput 2.2 or XTEST"};
    log_(connectFailure_->message);
    return false;
  }
  connectFailure_.reset();
  int xkbOpcode, xkbError, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  if (XkbQueryExtension(display, &xkbOpcode, &xkbEventBase_, &xkbError, &xkbMajor, &xkbMinor)) {
    XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
  }
  keymap_.load(display);
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    if (devices[i].use == XIMasterKeyboard) masterKeyboards_.push_back(devices[i].deviceid);
    if (devices[i].use == XISlaveKeyboard && isXTestDevice(display, devices[i])) xtestDevices_.insert(devices[i].deviceid);
  }
  XIFreeDeviceInfo(devices);
  selectEvents(display, connection->root());
  XFlush(display);
  keys_ = std::move(connection);
  keys_->watch([this] { readEvents(); });
  return true;
}

std::unique_ptr<EventTap> X11Keyboard::createKeyboardTap(KeyTapCallback callback) {
  if (isWaylandSession()) {
    if (!waylandTold_) {
      log_("this is a Wayland session: watching keys and pasting need X11 (or Xwayland applications) for now");
      waylandTold_ = true;
    }
    return nullptr;
  }
  if (!connectKeys()) return nullptr;
  keyCallback_ = std::move(callback);
  modifiers_.clear();
  return std::make_unique<KeyTap>(*this);
}

Unavailable X11Keyboard::noServer() {
  const char* display = std::getenv("DISPLAY");
  // An unset DISPLAY is told when the helper starts.
  if (!display || !*display) return Unavailable{"no_display", "no X display: DISPLAY is not set"};
  Unavailable failure{"no_display", std::string("cannot open the X display \"") + display + "\""};
  if (!std::exchange(unreachableTold_, true)) log_(failure.message);
  return failure;
}

std::optional<Unavailable> X11Keyboard::tapUnavailable() {
  if (keys_) return std::nullopt;
  // Reached in a Wayland session only when the build has no Wayland part.
  if (isWaylandSession()) return Unavailable{"unsupported", "a Wayland session, and this build has no Wayland part"};
  if (connectFailure_) return connectFailure_;
  // Not tried yet (asked before the tap): whether a server answers at all.
  if (XConnection::open()) return std::nullopt;
  return noServer();
}

std::unique_ptr<EventTap> X11Keyboard::createPointerTap(PointerTapCallback callback) {
  if (isWaylandSession() || !connectKeys()) return nullptr;
  pointerCallback_ = std::move(callback);
  return std::make_unique<Tap>([this] { stopPointer(); });
}

void X11Keyboard::stopKeys() {
  keyCallback_ = nullptr;
  wanted_.clear();
  applyGrabs();
}

void X11Keyboard::stopPointer() { pointerCallback_ = nullptr; }

void X11Keyboard::readEvents() {
  Display* display = keys_->display();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (xkbEventBase_ && event.type == xkbEventBase_) {
      keymap_.load(display);
      continue;
    }
    if (event.type != GenericEvent || event.xcookie.extension != xiOpcode_ || !XGetEventData(display, &event.xcookie))
      continue;
    switch (event.xcookie.evtype) {
      case XI_RawKeyPress:
      case XI_RawKeyRelease: {
        auto* raw = static_cast<XIRawEvent*>(event.xcookie.data);
        router_.handle({XKeyInput::Kind::Raw, raw->detail, event.xcookie.evtype == XI_RawKeyPress, raw->time,
                        xtestDevices_.count(raw->sourceid) > 0, false});
        break;
      }
      case XI_KeyPress:
      case XI_KeyRelease: {
        auto* grabbed = static_cast<XIDeviceEvent*>(event.xcookie.data);
        bool down = event.xcookie.evtype == XI_KeyPress;
        bool synthetic = xtestDevices_.count(grabbed->sourceid) > 0;
        if (router_.handle({XKeyInput::Kind::Grabbed, grabbed->detail, down, grabbed->time, synthetic,
                            (grabbed->flags & XIKeyRepeat) != 0})) {
          repost(grabbed->detail, down);
        } else if (down && !synthetic) {
          endGrab(grabbed->detail);
        }
        break;
      }
      case XI_RawButtonPress:
      case XI_RawButtonRelease: {
        auto* raw = static_cast<XIRawEvent*>(event.xcookie.data);
        pointerEvent(raw->detail, event.xcookie.evtype == XI_RawButtonPress);
        break;
      }
      default:
        break;
    }
    XFreeEventData(display, &event.xcookie);
  }
}

bool X11Keyboard::decide(int xKeycode, bool down, bool repeat) {
  if (!keyCallback_) return true;
  TapEvent event;
  event.keycode = keymap_.keycodeOf(xKeycode);
  event.autorepeat = repeat;
  event.type = down ? Type::KeyDown : Type::KeyUp;
  if (!modifiers_.describe(event, down)) return true;
  return keyCallback_(event);
}

void X11Keyboard::pointerEvent(int button, bool down) {
  if (!pointerCallback_) return;
  TapEvent event;
  if (button >= 4 && button <= 7) {
    if (!down) return;  // a wheel click is one scroll, begun and done
    event.type = Type::ScrollWheel;
  } else if (button == 1) {
    event.type = down ? Type::LeftMouseDown : Type::LeftMouseUp;
  } else if (button == 3) {
    event.type = down ? Type::RightMouseDown : Type::RightMouseUp;
  } else {
    event.type = down ? Type::OtherMouseDown : Type::OtherMouseUp;
  }
  pointerCallback_(event);
}

void X11Keyboard::endGrab(int xKeycode) {
  // The press we removed activated our grab, which would take every key typed
  // while it is held. Releasing the key on the master device, as seen by
  // nobody but us, ends that grab at once; the physical release later finds
  // the key already up and goes to no application (we still see it raw).
  router_.posted(xKeycode, false, /*pass=*/false);
  XTestFakeKeyEvent(keys_->display(), static_cast<unsigned>(xKeycode), False, CurrentTime);
  XFlush(keys_->display());
}

void X11Keyboard::repost(int xKeycode, bool down) {
  Display* display = keys_->display();
  // End the grab that delivered it to us, and keep our own grab from
  // catching the copy.
  for (int master : masterKeyboards_) XIUngrabDevice(display, master, CurrentTime);
  bool wasGrabbed = grabbed_.count(xKeycode) > 0;
  if (wasGrabbed) ungrab(xKeycode);
  router_.posted(xKeycode, down);
  XTestFakeKeyEvent(display, static_cast<unsigned>(xKeycode), down, CurrentTime);
  if (wasGrabbed) grab(xKeycode);
  XFlush(display);
}

void X11Keyboard::grab(int xKeycode) {
  Display* display = keys_->display();
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_KeyPress);
  XISetMask(bits, XI_KeyRelease);
  // While our grab is active, raw events reach us only through its mask.
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  bool refused = false;
  for (int master : masterKeyboards_) {
    XIEventMask mask{master, sizeof(bits), bits};
    XIGrabModifiers modifiers{static_cast<int>(XIAnyModifier), 0};
    int failed = XIGrabKeycode(display, master, xKeycode, keys_->root(), XIGrabModeAsync, XIGrabModeAsync, False,
                               &mask, 1, &modifiers);
    refused = refused || failed != 0 || modifiers.status != 0;
  }
  if (refused) log_("another program holds key code " + std::to_string(xKeycode) + "; it cannot be removed");
  grabbed_.insert(xKeycode);
}

void X11Keyboard::ungrab(int xKeycode) {
  Display* display = keys_->display();
  XIGrabModifiers modifiers{static_cast<int>(XIAnyModifier), 0};
  for (int master : masterKeyboards_) XIUngrabKeycode(display, master, xKeycode, keys_->root(), 1, &modifiers);
  grabbed_.erase(xKeycode);
}

void X11Keyboard::applyGrabs() {
  if (!keys_) return;
  std::set<int> target = suspended_ ? std::set<int>{} : wanted_;
  for (int code : std::set<int>(grabbed_)) {
    if (!target.count(code)) ungrab(code);
  }
  for (int code : target) {
    if (!grabbed_.count(code)) grab(code);
  }
  XFlush(keys_->display());
}

void X11Keyboard::setRemovableKeys(const std::vector<std::int64_t>& keycodes) {
  wanted_.clear();
  for (std::int64_t keycode : keycodes) {
    if (auto x = keymap_.xKeycodeOf(keycode)) wanted_.insert(*x);
  }
  applyGrabs();
}

bool X11Keyboard::post(std::int64_t keycode, bool down, bool shortcut) {
  if (!connectKeys()) return false;
  auto x = keymap_.xKeycodeOf(keycode);
  if (!x) return false;
  if (!suspended_) {
    // Our own keys must reach the application, not our grabs.
    suspended_ = true;
    applyGrabs();
  }
  Display* display = keys_->display();
  if (down && shortcut && !userGroup_) {
    // Programs that read the current group only would see Control with a
    // Cyrillic or Greek letter: the shortcut goes out in the group where
    // the key is Latin, and the user's group comes back with its release.
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
      if (auto group = keymap_.shortcutGroup(*x, state.group)) {
        userGroup_ = state.locked_group;
        groupKey_ = *x;
        XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(*group));
      }
    }
  }
  router_.posted(*x, down);
  XTestFakeKeyEvent(display, static_cast<unsigned>(*x), down, CurrentTime);
  if (!down && *x == groupKey_) restoreGroup();
  XFlush(display);
  return true;
}

void X11Keyboard::restoreGroup() {
  if (!userGroup_ || !keys_) return;
  XkbLockGroup(keys_->display(), XkbUseCoreKbd, static_cast<unsigned>(*userGroup_));
  XFlush(keys_->display());
  userGroup_.reset();
}

void X11Keyboard::resumeGrabs() {
  if (!suspended_) return;
  suspended_ = false;
  applyGrabs();
}

std::unique_ptr<KeyEventSource> X11Keyboard::createEventSource() {
  if (isWaylandSession()) return nullptr;
  bool connected = runOnMain<bool>(loop_, [this] { return connectKeys(); });
  if (!connected) return nullptr;
  return std::make_unique<XTestSource>(*this, loop_);
}

XConnection* X11Keyboard::queryConnection() {
  if (!query_) {
    query_ = XConnection::open();
    if (query_) queryKeymap_.load(query_->display());
  }
  return query_.get();
}

bool X11Keyboard::hardwareKeyDown(std::int64_t keycode) {
  std::lock_guard lock(queryMutex_);
  XConnection* connection = queryConnection();
  if (!connection) return false;
  auto x = queryKeymap_.xKeycodeOf(keycode);
  if (!x) return false;
  char keys[32];
  XQueryKeymap(connection->display(), keys);
  return (keys[*x / 8] >> (*x % 8)) & 1;
}

std::uint64_t X11Keyboard::hardwareFlags() {
  std::lock_guard lock(queryMutex_);
  XConnection* connection = queryConnection();
  if (!connection) return 0;
  char keys[32];
  XQueryKeymap(connection->display(), keys);
  std::set<std::int64_t> down;
  for (int code = 0; code < 256; ++code) {
    if ((keys[code / 8] >> (code % 8)) & 1) down.insert(queryKeymap_.keycodeOf(code));
  }
  std::uint64_t flags = ModifierState::flagsOf(down);
  XkbStateRec state{};
  if (XkbGetState(connection->display(), XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask)) {
    flags |= modifierBits(capsLockKeycode)->kind;
  }
  return flags;
}

bool X11Keyboard::hasUnicodeLayout() {
  std::lock_guard lock(queryMutex_);
  XConnection* connection = queryConnection();
  // Read afresh: the user may have switched layouts since the last paste.
  return connection && queryKeymap_.load(connection->display());
}

std::optional<std::u16string> X11Keyboard::translateWithCommand(std::int64_t keycode) {
  std::lock_guard lock(queryMutex_);
  auto x = queryKeymap_.xKeycodeOf(keycode);
  if (!x) return std::nullopt;
  auto typed = queryKeymap_.shortcutCharacter(*x);
  if (!typed || *typed > 0xFFFF) return std::nullopt;
  return std::u16string(1, static_cast<char16_t>(*typed));
}

}  // namespace quorvel::platform::linuxdesktop
