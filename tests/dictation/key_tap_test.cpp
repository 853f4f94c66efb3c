#include "dictation/key_tap.h"

#include <gtest/gtest.h>

#include "common/version.h"

#include <sstream>

#include "dictation/key_tables.h"
#include "support/sim_fixture.h"

namespace quorvel::Scribe {
namespace {

using Lines = std::vector<std::string>;
namespace Type = platform::TapEventType;

/// Plays scripted key events through the installed tap, keeping the hardware
/// state as a keyboard would, and records what passed and what was reported.
struct KeyScript {
  KeyScript() : sim(testing::simFrom("{}")), channel(sim->platform()), tap(sim->platform(), channel) {
    EXPECT_TRUE(tap.installTap());
    sim->streams.clearOut();
  }

  /// "down 96", "up 96", "repeat 96", "flags 56 0x20002", "own down 9",
  /// "click", "scroll 0 0", "disabled". Returns "pass" or "drop" per event.
  std::string play(const std::string& script) {
    std::istringstream in(script);
    std::string word, result;
    while (in >> word) {
      platform::TapEvent e;
      if (word == "own") {
        e.sourceUserData = eventMarker;
        in >> word;
      }
      if (word == "down" || word == "up" || word == "repeat") {
        e.type = word == "up" ? Type::KeyUp : Type::KeyDown;
        e.autorepeat = word == "repeat";
        in >> e.keycode;
        if (e.sourceUserData != eventMarker) {
          if (word == "up") sim->world->keyboard.keysDown.erase(e.keycode);
          else sim->world->keyboard.keysDown.insert(e.keycode);
        }
      } else if (word == "flags") {
        std::string flags;
        in >> e.keycode >> flags;
        e.type = Type::FlagsChanged;
        e.flags = std::stoull(flags, nullptr, 16);
        sim->world->keyboard.flags = e.flags;
        auto& down = sim->world->keyboard.keysDown;  // a modifier press, then its release
        if (!down.erase(e.keycode)) down.insert(e.keycode);
      } else if (word == "disabled") {
        e.type = Type::TapDisabledByTimeout;
      } else if (word == "click") {
        e.type = Type::LeftMouseDown;
        sim->world->keyboard.deliverPointer(e);
        continue;
      } else if (word == "scroll") {
        e.type = Type::ScrollWheel;
        in >> e.scrollPhase >> e.momentumPhase;
        sim->world->keyboard.deliverPointer(e);
        continue;
      } else if (word == "forget") {  // a release the tap never saw
        in >> e.keycode;
        sim->world->keyboard.keysDown.erase(e.keycode);
        continue;
      }
      if (!result.empty()) result += ' ';
      result += sim->world->keyboard.deliverKey(e) ? "pass" : "drop";
    }
    return result;
  }
  /// The events sent, compactly: "F5+" for a press, "F5-" for a release.
  std::string events() {
    std::string out;
    for (const auto& line : sim->streams.outLines()) {
      auto j = nlohmann::json::parse(line);
      std::string item = j["event"] == "key" ? j["key"].get<std::string>() + (j["down"].get<bool>() ? "+" : "-")
                                             : j["event"].get<std::string>();
      out += (out.empty() ? "" : " ") + item;
    }
    sim->streams.clearOut();
    return out;
  }

  std::unique_ptr<sim::SimTestPlatform> sim;
  EventChannel channel;
  KeyTap tap;
};

TEST(KeyTap, ScriptedTable) {
  struct Case {
    const char* name;
    const char* trigger;
    bool escapeArmed, enterArmed;
    const char* script;
    const char* passes;
    const char* events;
  } cases[] = {
      {"lone trigger and its repeats are removed", "F5", false, false, "down 96 repeat 96 repeat 96 up 96",
       "drop drop drop drop", "F5+ F5-"},
      {"trigger with Command reaches the app", "F5", false, false, "flags 55 0x100008 down 96 up 96 flags 55 0x0",
       "pass pass pass pass", "left_meta+ F5+ F5- left_meta-"},
      {"escape armed is removed", nullptr, true, false, "down 53 up 53", "drop drop", "escape+ escape-"},
      {"escape unarmed passes", nullptr, false, false, "down 53 up 53", "pass pass", "escape+ escape-"},
      {"armed Return with Shift passes", nullptr, false, true, "flags 56 0x20002 down 36 up 36 flags 56 0x0",
       "pass pass pass pass", "left_shift+ enter+ enter- left_shift-"},
      {"armed Return alone is removed", nullptr, false, true, "down 36 repeat 36 up 36", "drop drop drop",
       "enter+ enter-"},
      {"Return and keypad Enter: one press, one release", nullptr, false, false, "down 36 down 76 up 36 up 76",
       "pass pass pass pass", "enter+ enter-"},
      {"overlapping letters: one other pair", nullptr, false, false, "down 0 down 1 up 0 up 1",
       "pass pass pass pass", "other+ other-"},
      {"left and right Shift told apart", nullptr, false, false, "flags 56 0x20002 flags 60 0x20006 flags 56 0x20004",
       "pass pass pass", "left_shift+ right_shift+ left_shift-"},
      {"Caps Lock: other down and up at once", nullptr, false, false, "flags 57 0x10000", "pass", "other+ other-"},
      {"fn by its flag", nullptr, false, false, "flags 63 0x800000 flags 63 0x0", "pass pass", "fn+ fn-"},
      {"a missed release is swept before the new press", nullptr, false, false, "down 53 forget 53 down 53",
       "pass pass", "escape+ escape- escape+"},
      {"own events are neither reported nor removed", "F5", true, false, "own down 96 own up 96 own down 53",
       "pass pass pass", ""},
      {"a release of a key held before the tap is silent", nullptr, false, false, "up 12 up 53", "pass pass", ""},
      {"reset forgets held keys", nullptr, false, false, "down 53 disabled repeat 53", "pass pass pass",
       "escape+ reset escape+"},
      {"a modifier held through a reset is reported when next pressed", nullptr, false, false,
       "flags 56 0x20002 disabled flags 56 0x20002", "pass pass pass", "left_shift+ reset left_shift+"},
      {"a click while a key is held", "F5", false, false, "click down 96 click scroll 2 0 scroll 0 1 scroll 1 0 up 96",
       "drop drop", "F5+ pointer pointer F5-"},
  };
  for (const auto& c : cases) {
    KeyScript k;
    if (c.trigger) k.tap.setTrigger(std::string(c.trigger));
    k.tap.escapeArmed = c.escapeArmed;
    k.tap.enterArmed = c.enterArmed;
    k.tap.announceRemovableKeys();
    EXPECT_EQ(k.play(c.script), c.passes) << c.name;
    EXPECT_EQ(k.events(), c.events) << c.name;
    EXPECT_TRUE(k.sim->world->keyboard.unannouncedRemovals.empty()) << c.name;
  }
}

TEST(KeyTap, RemovableKeysFollowTriggerArmingAndKeysStillDown) {
  KeyScript k;
  auto removable = [&k] {
    const auto& keys = k.sim->world->keyboard.removableKeys;
    return std::vector<std::int64_t>(keys.begin(), keys.end());
  };
  using Keys = std::vector<std::int64_t>;
  EXPECT_EQ(removable(), Keys{});
  k.tap.setTrigger(std::string("F5"));
  EXPECT_EQ(removable(), Keys{96});
  k.tap.armEscape(true);
  EXPECT_EQ(removable(), (Keys{53, 96}));
  EXPECT_EQ(k.play("down 53"), "drop");
  k.tap.armEscape(false);
  EXPECT_EQ(removable(), Keys{53}) << "a removed press keeps its release removable; the trigger would pass now";
  EXPECT_EQ(k.play("up 53"), "drop");
  EXPECT_EQ(removable(), Keys{96});
  k.tap.enterArmed = true;
  k.tap.setTrigger(std::nullopt);
  EXPECT_EQ(removable(), (Keys{36, 76}));
  EXPECT_TRUE(k.sim->world->keyboard.unannouncedRemovals.empty());
}

TEST(KeyTap, AKeyTheLogicWouldLetThroughIsNotAnnounced) {
  // Whatever is announced may be intercepted before the logic sees it; a key
  // held with others passes, so it must not be.
  using Keys = std::vector<std::int64_t>;
  struct Case {
    const char* name;
    const char* script;
    Keys announced;  // after the script
  } cases[] = {
      {"nothing held", "", Keys{36, 53, 76, 96}},
      {"Control held: not the trigger, not Return", "flags 59 0x40001", Keys{53}},
      {"a letter held", "down 12", Keys{53}},
      {"Return held alone keeps Return", "down 36", Keys{36, 53}},
      {"the removed trigger held: its repeats and release", "down 96", Keys{53, 96}},
      {"the trigger passed with Control, Control up", "flags 59 0x40001 down 96 flags 59 0x0", Keys{53}},
      {"all up again", "flags 59 0x40001 down 96 up 96 flags 59 0x0", Keys{36, 53, 76, 96}},
  };
  for (const auto& c : cases) {
    KeyScript k;
    k.tap.setTrigger(std::string("F5"));
    k.tap.armEscape(true);
    k.tap.armEnter(true);
    k.play(c.script);
    const auto& keys = k.sim->world->keyboard.removableKeys;
    EXPECT_EQ(Keys(keys.begin(), keys.end()), c.announced) << c.name;
    EXPECT_TRUE(k.sim->world->keyboard.unannouncedRemovals.empty()) << c.name;
  }
}

TEST(KeyTap, APressThatBeganSwallowedStaysSwallowedAfterDisarming) {
  KeyScript k;
  k.tap.armEscape(true);
  EXPECT_EQ(k.play("down 53"), "drop");
  k.tap.armEscape(false);
  EXPECT_EQ(k.play("repeat 53 up 53 down 53"), "drop drop pass");
  EXPECT_TRUE(k.sim->world->keyboard.unannouncedRemovals.empty());
}

TEST(KeyTap, SetTriggerKnowsItsTables) {
  KeyScript k;
  k.tap.setTrigger(std::string("F13"));
  EXPECT_EQ(k.tap.keyName(105), "F13");
  k.tap.setTrigger(std::string("right_alt"));
  EXPECT_EQ(k.tap.keyName(105), std::nullopt);
  k.tap.setTrigger(std::string("Hyper"));
  k.tap.setTrigger(std::nullopt);
  EXPECT_EQ(k.sim->streams.err(), "scribe: unknown trigger Hyper\n");
}

TEST(KeyTap, ARefusedTapIsNoReadyAndARefusedPointerTapIsOnlyLogged) {
  auto sim = testing::simFrom(R"json({"keyboard": {"refusePointerTap": true}})json");
  EventChannel channel(sim->platform());
  KeyTap tap(sim->platform(), channel);
  EXPECT_TRUE(tap.installTap());
  EXPECT_EQ(sim->streams.outLines(),
            Lines{std::string(R"({"event":"ready","platform":"sim","version":")") + version + "\"}"});
  EXPECT_EQ(sim->streams.err(), "scribe: no pointer watch: clicks and scrolling while keys are held are not reported\n");

  auto refused = testing::simFrom(R"json({"keyboard": {"refuseTap": true}})json");
  EventChannel refusedChannel(refused->platform());
  KeyTap refusedTap(refused->platform(), refusedChannel);
  EXPECT_FALSE(refusedTap.installTap());
  EXPECT_FALSE(refusedTap.installTap());
  EXPECT_TRUE(refused->streams.outLines().empty());
  EXPECT_EQ(refusedTap.unavailable(), std::nullopt) << "a refusal no cause explains is a permission";
  EXPECT_EQ(refused->streams.err(), "scribe: the keyboard watch was refused; trying again every second\n")
      << "said once, not at every retry";

  auto untrusted = testing::simFrom(R"json({"trusted": false})json");
  EventChannel untrustedChannel(untrusted->platform());
  KeyTap untrustedTap(untrusted->platform(), untrustedChannel);
  EXPECT_FALSE(untrustedTap.installTap());
  EXPECT_TRUE(untrusted->streams.err().empty()) << "no diagnostic without trust";
}

TEST(KeyTap, NoDisplayServerIsACauseNotAPermission) {
  // Trusted or not, a desktop without a display server names that cause;
  // the platform has said it on stderr already.
  for (const char* trusted : {"true", "false"}) {
    auto sim = testing::simFrom(std::string(R"json({"trusted": )json") + trusted +
                                R"json(, "keyboard": {"unavailable": {"reason": "no_display", "message": "no X display"}}})json");
    EventChannel channel(sim->platform());
    KeyTap tap(sim->platform(), channel);
    EXPECT_FALSE(tap.installTap()) << trusted;
    ASSERT_TRUE(tap.unavailable().has_value()) << trusted;
    EXPECT_EQ(tap.unavailable()->reason, "no_display");
    EXPECT_EQ(tap.unavailable()->message, "no X display");
    EXPECT_TRUE(sim->streams.err().empty()) << trusted;
  }
}

}  // namespace
}  // namespace quorvel::Scribe
