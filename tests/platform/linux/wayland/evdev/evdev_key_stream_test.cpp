#include "platform/linux/wayland/evdev/evdev_key_stream.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>

#include "platform/linux/xkb_key_codes.h"

namespace quorvel::platform::linuxdesktop {
namespace {

namespace Type = TapEventType;

// The key logic's codes of the keys these streams use.
constexpr std::int64_t A = 0, F8 = 100, LeftControl = 59, CapsLock = 57;
const std::map<int, std::int64_t> names = {{KEY_A, A}, {KEY_F8, F8}, {KEY_LEFTCTRL, LeftControl}, {KEY_CAPSLOCK, CapsLock}};
const std::uint64_t ctrl = modifierBits(LeftControl)->device | modifierBits(LeftControl)->kind;

struct Seen {
  std::uint32_t type;
  std::int64_t keycode;
  bool repeat;
  std::uint64_t flags;
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{type " << s.type << ", key " << s.keycode << (s.repeat ? ", repeat" : "") << ", flags " << s.flags
             << "}";
}

struct Step {
  int device;
  InputRecord record;
};
constexpr InputRecord key(int code, int value) { return {EV_KEY, static_cast<std::uint16_t>(code), value}; }
constexpr InputRecord report{EV_SYN, SYN_REPORT, 0};
constexpr InputRecord dropped{EV_SYN, SYN_DROPPED, 0};

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<int> downAfterLoss;  // what the devices say is down when asked
  std::vector<Seen> keys;
  std::vector<std::uint32_t> pointer;
};

TEST(EvdevKeyStream, RecordedStreams) {
  const Case cases[] = {
      {"a key typed, held, let go",
       {{0, key(KEY_A, 1)}, {0, report}, {0, key(KEY_A, 2)}, {0, report}, {0, key(KEY_A, 0)}, {0, report}},
       {},
       {{Type::KeyDown, A, false, 0}, {Type::KeyDown, A, true, 0}, {Type::KeyUp, A, false, 0}},
       {}},
      {"the trigger with Control held; Control's own repeats are no change",
       {{0, key(KEY_LEFTCTRL, 1)}, {0, key(KEY_LEFTCTRL, 2)}, {0, key(KEY_F8, 1)}, {0, key(KEY_F8, 0)},
        {0, key(KEY_LEFTCTRL, 0)}},
       {},
       {{Type::FlagsChanged, LeftControl, false, ctrl}, {Type::KeyDown, F8, false, ctrl},
        {Type::KeyUp, F8, false, ctrl}, {Type::FlagsChanged, LeftControl, false, 0}},
       {}},
      {"Caps Lock toggles on its press only",
       {{0, key(KEY_CAPSLOCK, 1)}, {0, key(KEY_CAPSLOCK, 0)}},
       {},
       {{Type::FlagsChanged, CapsLock, false, 0}},
       {}},
      {"records lost while Control was let go: released at the next report",
       {{0, key(KEY_LEFTCTRL, 1)}, {0, report}, {0, dropped}, {0, key(KEY_A, 1)}, {0, report}, {0, key(KEY_A, 0)}},
       {},
       {{Type::FlagsChanged, LeftControl, false, ctrl}, {Type::FlagsChanged, LeftControl, false, 0},
        {Type::KeyUp, A, false, 0}},
       {}},
      {"records lost on one keyboard leave the other's alone",
       {{0, key(KEY_LEFTCTRL, 1)}, {1, dropped}, {0, key(KEY_A, 1)}, {1, key(KEY_F8, 1)}, {1, report}},
       {KEY_LEFTCTRL},
       {{Type::FlagsChanged, LeftControl, false, ctrl}, {Type::KeyDown, A, false, ctrl}},
       {}},
      {"pointer buttons and wheels; the fine wheel is the coarse one again",
       {{0, key(BTN_LEFT, 1)}, {0, key(BTN_LEFT, 0)}, {0, key(BTN_RIGHT, 1)}, {0, key(BTN_MIDDLE, 1)},
        {0, {EV_REL, REL_WHEEL, -1}}, {0, {EV_REL, REL_WHEEL_HI_RES, -120}}, {0, {EV_REL, REL_X, 5}},
        {0, {EV_REL, REL_HWHEEL, 1}}},
       {},
       {},
       {Type::LeftMouseDown, Type::LeftMouseUp, Type::RightMouseDown, Type::OtherMouseDown, Type::ScrollWheel,
        Type::ScrollWheel}},
      {"a key no layout names still counts, with a code of its own",
       {{0, key(KEY_PROG1, 1)}, {0, key(BTN_TRIGGER_HAPPY1, 1)}},
       {},
       {{Type::KeyDown, unnamedKeyBase + KEY_PROG1, false, 0}},
       {}},
  };
  for (const Case& c : cases) {
    EvdevKeyStream stream(
        [](int code) {
          auto it = names.find(code);
          return it != names.end() ? it->second : unnamedKeyBase + code;
        },
        [&c] { return c.downAfterLoss; });
    std::vector<Seen> keys;
    std::vector<std::uint32_t> pointer;
    stream.onKeys([&](const TapEvent& e) {
      keys.push_back({e.type, e.keycode, e.autorepeat, e.flags});
      return false;  // asks for removal, which a device reader cannot do: nothing changes
    });
    stream.onPointer([&](const TapEvent& e) { pointer.push_back(e.type); });
    for (const Step& step : c.steps) stream.handle(step.device, step.record);
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(pointer, c.pointer) << c.what;
  }
}

TEST(EvdevKeyStream, AKeyboardUnpluggedWithControlHeldReleasesIt) {
  std::vector<int> down = {KEY_LEFTCTRL};
  EvdevKeyStream stream([](int code) { return code == KEY_LEFTCTRL ? LeftControl : A; }, [&down] { return down; });
  std::vector<std::uint64_t> flags;
  stream.onKeys([&](const TapEvent& e) {
    flags.push_back(e.flags);
    return true;
  });
  stream.handle(3, key(KEY_LEFTCTRL, 1));
  stream.deviceGone(4);  // another device: Control still down on this one
  EXPECT_EQ(stream.flags(), ctrl);
  down.clear();
  stream.deviceGone(3);
  EXPECT_EQ(stream.flags(), 0u);
  EXPECT_EQ(flags, (std::vector<std::uint64_t>{ctrl, 0}));
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
