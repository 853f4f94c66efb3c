// Types like a user at the keyboard of an Xvfb server: events enter through
// the "Xvfb keyboard" device, not the XTEST device that the program under
// test posts through, so it cannot mistake them for its own.
//
//   xvfb_keys press KEYSYM | release KEYSYM | tap KEYSYM...   (e.g. F8, Escape, a)
//   xvfb_keys held            prints the names of the keys the server has down
//   xvfb_keys group [N]       locks layout group N (0 = the first); prints the locked group
//   xvfb_keys click           presses and releases the first button of the "Xvfb mouse"
//   xvfb_keys script STEP...  +KEYSYM presses, -KEYSYM releases, a number waits that
//                             many milliseconds: exact timings, e.g. +F5 20 -F5
//   xvfb_keys stamped STEP... the same, and after each key step prints the step and
//                             the monotonic clock (s) at which the server had it
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <string>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

XDevice* openDevice(Display* display, const char* name) {
  int count = 0;
  XDeviceInfo* devices = XListInputDevices(display, &count);
  XID id = 0;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(devices[i].name, name) == 0) id = devices[i].id;
  }
  XFreeDeviceList(devices);
  return id ? XOpenDevice(display, id) : nullptr;
}

KeyCode keycodeOf(Display* display, const char* name) {
  KeySym symbol = XStringToKeysym(name);
  return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display || argc < 2) {
    std::fprintf(stderr, "usage: xvfb_keys press|release|tap KEYSYM... | held | click\n");
    return 2;
  }
  std::string command = argv[1];
  if (command == "group") {
    if (argc > 2) XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(std::atoi(argv[2])));
    XSync(display, False);
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    std::printf("%d\n", state.locked_group);
    XCloseDisplay(display);
    return 0;
  }
  if (command == "held") {
    char keys[32];
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
      if ((keys[code / 8] >> (code % 8)) & 1) {
        const char* name = XKeysymToString(XkbKeycodeToKeysym(display, code, 0, 0));
        std::printf("%s\n", name ? name : std::to_string(code).c_str());
      }
    }
    XCloseDisplay(display);
    return 0;
  }
  if (command == "click") {
    XDevice* mouse = openDevice(display, "Xvfb mouse");
    if (!mouse) return 1;
    XTestFakeDeviceButtonEvent(display, mouse, 1, True, nullptr, 0, 0);
    XTestFakeDeviceButtonEvent(display, mouse, 1, False, nullptr, 0, 0);
    XSync(display, False);
    XCloseDevice(display, mouse);
    XCloseDisplay(display);
    return 0;
  }
  XDevice* keyboard = openDevice(display, "Xvfb keyboard");
  if (!keyboard) {
    std::fprintf(stderr, "xvfb_keys: no \"Xvfb keyboard\" device\n");
    return 1;
  }
  if (command == "script" || command == "stamped") {
    for (int i = 2; i < argc; ++i) {
      std::string step = argv[i];
      if (step[0] != '+' && step[0] != '-') {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step)));
        continue;
      }
      KeyCode code = keycodeOf(display, step.c_str() + 1);
      if (!code) {
        std::fprintf(stderr, "xvfb_keys: unknown key %s\n", step.c_str() + 1);
        return 1;
      }
      XTestFakeDeviceKeyEvent(display, keyboard, code, step[0] == '+', nullptr, 0, 0);
      XSync(display, False);
      if (command == "stamped") {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("%s %.6f\n", step.c_str(), std::chrono::duration<double>(now).count());
        std::fflush(stdout);
      }
    }
    XCloseDevice(display, keyboard);
    XCloseDisplay(display);
    return 0;
  }
  for (int i = 2; i < argc; ++i) {
    KeyCode code = keycodeOf(display, argv[i]);
    if (!code) {
      std::fprintf(stderr, "xvfb_keys: unknown key %s\n", argv[i]);
      return 1;
    }
    if (command == "press" || command == "tap") XTestFakeDeviceKeyEvent(display, keyboard, code, True, nullptr, 0, 0);
    if (command == "release" || command == "tap") XTestFakeDeviceKeyEvent(display, keyboard, code, False, nullptr, 0, 0);
    XSync(display, False);
  }
  XCloseDevice(display, keyboard);
  XCloseDisplay(display);
  return 0;
}
