#include "dictation/paste.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <set>

#include "dictation/key_tables.h"
#include "support/sim_fixture.h"

namespace quorvel::Scribe {
namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

constexpr const char* kDesktop = R"json({
  "applications": [
    {"id": "notes", "name": "Notes", "pid": 10, "frontmost": true,
     "windows": [{"children": [{"id": "area", "AXRole": "AXTextArea"},
                               {"id": "label", "AXRole": "AXStaticText", "settable": {"AXValue": false}},
                               {"id": "mystery", "AXRole": {"fail": true}},
                               {"id": "canvas", "AXRole": "AXGroup", "settable": {"AXValue": true}}]}]},
    {"id": "slow", "name": "Slow", "pid": 20, "activationDelay": 0.2},
    {"id": "sleepy", "name": "Sleepy", "pid": 30, "activationDelay": 0.7},
    {"id": "stubborn", "name": "Stubborn", "pid": 40, "refusesActivation": true}
  ],
  "focused": "area"})json";

/// A desktop with the paste machinery on it.
struct PasteDesk {
  explicit PasteDesk(const char* description = kDesktop)
      : sim(testing::simFrom(description)), channel(sim->platform()), paste(sim->platform(), channel) {}
  double elapsed(const std::function<void()>& action) {
    double start = sim->runLoop.now();
    action();
    return sim->runLoop.now() - start;
  }
  void focus(const char* id) {
    sim->desktop.systemWide->attributes[platform::Attribute::FocusedElement] = sim::NodeRef{testing::nodeNamed(*sim, id)};
  }
  std::string posted() {
    std::string out;
    for (const auto& p : sim->world->keyboard.posted) {
      if (!out.empty()) out += ' ';
      out += std::to_string(p.keycode);
      out += p.down ? "+" : "-";
      EXPECT_EQ(p.marker, eventMarker);
    }
    return out;
  }
  std::unique_ptr<sim::SimTestPlatform> sim;
  EventChannel channel;
  Paste paste;
};

struct PasteTest : ::testing::Test, PasteDesk {};

TEST_F(PasteTest, BringToFront) {
  EXPECT_DOUBLE_EQ(elapsed([&] { EXPECT_TRUE(paste.bringToFront(10)); }), 0.0) << "already in front: no wait";
  double took = elapsed([&] { EXPECT_TRUE(paste.bringToFront(20)); });
  EXPECT_GE(took, 0.2);
  EXPECT_LT(took, 0.25) << "polled every 0.02 s";
  took = elapsed([&] { EXPECT_FALSE(paste.bringToFront(30)); });
  EXPECT_NEAR(took, 0.5, 0.03) << "the deadline";
  EXPECT_TRUE(sim->streams.err().empty()) << "a slow activation is no diagnostic";
  EXPECT_FALSE(paste.bringToFront(40));
  EXPECT_FALSE(paste.bringToFront(99));
  EXPECT_EQ(sim->streams.err(), "scribe: could not re-activate the dictation target\n"
                                "scribe: could not re-activate the dictation target\n");
}

TEST_F(PasteTest, FocusedTextField) {
  EXPECT_EQ(paste.focusedTextField(), true);
  focus("label");
  EXPECT_EQ(paste.focusedTextField(), false);
  focus("canvas");
  EXPECT_EQ(paste.focusedTextField(), true) << "a settable value takes text";
  focus("mystery");
  EXPECT_EQ(paste.focusedTextField(), std::nullopt);
  sim->desktop.systemWide->attributes.erase(platform::Attribute::FocusedElement);
  EXPECT_EQ(paste.focusedTextField(), std::nullopt);
}

TEST_F(PasteTest, WaitsForModifiersForAtMostOneSecond) {
  sim->world->keyboard.flags = platform::Modifier::Shift;
  sim->runLoop.postAfter(0.3, [&] { sim->world->keyboard.flags = 0; });
  EXPECT_NEAR(elapsed([&] { paste.waitForModifiersReleased(); }), 0.3, 0.011);
  EXPECT_TRUE(sim->streams.err().empty());
  sim->world->keyboard.flags = platform::Modifier::Command | platform::Modifier::LeftCommandKey;
  EXPECT_NEAR(elapsed([&] { paste.waitForModifiersReleased(); }), 1.0, 0.011);
  EXPECT_EQ(sim->streams.err(), "scribe: modifiers still held, pasting anyway\n");
  sim->world->keyboard.flags = platform::Modifier::CapsLock | platform::Modifier::Function;  // Caps Lock and fn are not waited for
  EXPECT_DOUBLE_EQ(elapsed([&] { paste.waitForModifiersReleased(); }), 0.0);
}

TEST_F(PasteTest, TheVKeyOfTheCurrentLayout) {
  EXPECT_EQ(paste.vKeycode(), 9);
  sim->world->keyboard.commandTranslations = sim::SimKeyboard::dvorakLayout();
  EXPECT_EQ(paste.vKeycode(), 47);
  sim->world->keyboard.commandTranslations.clear();
  EXPECT_EQ(paste.vKeycode(), 9);
  sim->world->keyboard.hasLayout = false;
  EXPECT_EQ(paste.vKeycode(), 9);
  EXPECT_EQ(sim->streams.err(),
            "scribe: could not map ⌘V in the current keyboard layout, using the ANSI V keycode\n"
            "scribe: no Unicode keyboard layout, using the ANSI V keycode\n");
}

TEST_F(PasteTest, WhereControlPastesTheFallbackIsToldInThatSystemsWords) {
  sim->world->keyboard.controlPastes = true;
  sim->world->keyboard.commandTranslations.clear();  // a Cyrillic layout alone: no key types v
  EXPECT_EQ(paste.vKeycode(), 9);
  sim->world->keyboard.hasLayout = false;
  EXPECT_EQ(paste.vKeycode(), 9);
  std::string said = sim->streams.err();
  EXPECT_EQ(said,
            "scribe: no key types v in the current keyboard layout; pasting with the key in V's place on a US "
            "keyboard\n"
            "scribe: the keyboard layout could not be read; pasting with the key in V's place on a US keyboard\n");
  for (const char* foreign : {"⌘", "ANSI", "Unicode"}) EXPECT_EQ(said.find(foreign), std::string::npos) << foreign;
}

TEST_F(PasteTest, TheChordAndItsFailures) {
  struct Case {
    std::set<int> failing;
    bool sourceFails;
    bool submit;
    const char* posted;
    const char* reply;
    const char* log;
  } cases[] = {
      {{}, false, false, "55+ 9+ 9- 55-", R"({"event":"chord_sent"})", ""},
      {{}, false, true, "55+ 9+ 9- 55- 36+ 36-", R"({"event":"chord_sent"})", ""},
      {{}, true, false, "", R"({"code":"paste_failed","event":"error","message":"could not create an event source"})", ""},
      {{0}, false, false, "55-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{1}, false, false, "55+ 55-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{2}, false, false, "55+ 9+ 55-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{3}, false, false, "55+ 9+ 9-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{4}, false, true, "55+ 9+ 9- 55-", R"({"event":"chord_sent"})", "scribe: could not press Enter after the paste\n"},
      {{5}, false, true, "55+ 9+ 9- 55- 36+", R"({"event":"chord_sent"})", "scribe: could not press Enter after the paste\n"},
  };
  for (const auto& c : cases) {
    PasteDesk t;
    t.sim->world->keyboard.failingPosts = c.failing;
    t.sim->world->keyboard.eventSourceFails = c.sourceFails;
    t.paste.pasteChord(c.submit);
    EXPECT_EQ(t.posted(), c.posted) << c.posted;
    EXPECT_EQ(t.sim->streams.outLines(), Lines{c.reply}) << c.posted;
    EXPECT_EQ(t.sim->streams.err(), c.log) << c.posted;
  }
}

TEST_F(PasteTest, NoEventSourceNamesTheDesktopsCause) {
  sim->world->keyboard.eventSourceFails = true;
  sim->world->keyboard.eventSourceRefusalCause = platform::Refusal::ConsentPending;
  paste.pasteChord(false);
  json reply = json::parse(sim->streams.outLines().at(0));
  EXPECT_EQ(reply["message"], "could not create an event source");
  EXPECT_EQ(reply["reason"], "consent_pending");
  EXPECT_NE(reply["detail"].get<std::string>().find("type the paste"), std::string::npos) << reply;
}

TEST_F(PasteTest, TheChordTimesAndFlags) {
  double took = elapsed([&] { paste.pasteChord(true); });
  EXPECT_NEAR(took, 0.21, 0.001) << "0.06 s before Command up, 0.15 s before Return";
  const auto& posted = sim->world->keyboard.posted;
  ASSERT_EQ(posted.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(posted[i].flags, platform::Modifier::Command);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(posted[i].flags, 0u);
}


TEST_F(PasteTest, EachChordPressesItsKeysAndReleasesThemAll) {
  // With Control pasting (Linux): 59 left Control, 56 left Shift, 9 V, 114 Insert.
  struct Case {
    PasteChord chord;
    std::set<int> failing;
    const char* posted;
    const char* reply;
  } cases[] = {
      {PasteChord::ControlV, {}, "59+ 9+ 9- 59-", R"({"event":"chord_sent"})"},
      {PasteChord::ControlShiftV, {}, "59+ 56+ 9+ 9- 56- 59-", R"({"event":"chord_sent"})"},
      {PasteChord::ShiftInsert, {}, "56+ 114+ 114- 56-", R"({"event":"chord_sent"})"},
      // Shift cannot be pressed: Control and Shift are both let go, nothing typed.
      {PasteChord::ControlShiftV, {1}, "59+ 56- 59-",
       R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})"},
      // Shift's release fails: Control is still let go.
      {PasteChord::ControlShiftV, {4}, "59+ 56+ 9+ 9- 59-",
       R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})"},
  };
  for (const auto& c : cases) {
    PasteDesk t;
    t.sim->world->keyboard.controlPastes = true;
    t.sim->world->keyboard.failingPosts = c.failing;
    t.paste.pasteChord(false, c.chord);
    EXPECT_EQ(t.posted(), c.posted) << c.posted;
    EXPECT_EQ(t.sim->streams.outLines(), Lines{c.reply}) << c.posted;
  }
}

TEST_F(PasteTest, ChordFlagsHoldEveryModifierDown) {
  sim->world->keyboard.controlPastes = true;
  paste.pasteChord(false, PasteChord::ControlShiftV);
  std::vector<std::uint64_t> flags;
  for (const auto& p : sim->world->keyboard.posted) flags.push_back(p.flags);
  const std::uint64_t control = platform::Modifier::Control | platform::Modifier::LeftControlKey, shift = platform::Modifier::Shift | platform::Modifier::LeftShiftKey;
  EXPECT_EQ(flags, (std::vector<std::uint64_t>{control, control | shift, control | shift, control | shift, control, 0}));
}

TEST_F(PasteTest, ShiftInsertOffersTheClipboardAsThePrimarySelection) {
  sim->world->clipboard.setString("dictated");
  paste.pasteChord(false, PasteChord::ControlV);
  EXPECT_EQ(sim->world->clipboard.primary, std::nullopt) << "only Shift+Insert needs it";
  paste.pasteChord(false, PasteChord::ShiftInsert);
  EXPECT_EQ(sim->world->clipboard.primary, "dictated");
}

TEST_F(PasteTest, ConfirmTellsWhetherTheTargetReadTheText) {
  struct Case {
    const char* what;
    std::optional<double> readAt;  // when another program reads, after "chord_sent"
    bool systemTells;
    const char* event;
  } cases[] = {
      {"read at once", 0.0, true, R"({"chord":"ctrl+v","event":"paste_read","landed":null,"read":true})"},
      {"read late but in time", 0.45, true, R"({"chord":"ctrl+v","event":"paste_read","landed":null,"read":true})"},
      {"read too late", 0.6, true, R"({"chord":"ctrl+v","event":"paste_read","landed":null,"read":false})"},
      {"never read", std::nullopt, true, R"({"chord":"ctrl+v","event":"paste_read","landed":null,"read":false})"},
      {"the system does not tell", 0.0, false,
       R"({"chord":"ctrl+v","event":"paste_read","landed":null,"read":null})"},
  };
  for (const auto& c : cases) {
    PasteDesk t;
    sim::SimClipboard& clipboard = t.sim->world->clipboard;
    clipboard.reads = 3;  // a clipboard manager read it before the paste
    if (!c.systemTells) clipboard.reads = std::nullopt;
    t.paste.pasteChord(false, PasteChord::ControlV, true);
    EXPECT_EQ(t.sim->streams.outLines(), Lines{R"({"event":"chord_sent"})"}) << c.what << ": chord_sent comes first";
    if (c.readAt) t.sim->runLoop.postAfter(*c.readAt, [&clipboard] { if (clipboard.reads) ++*clipboard.reads; });
    t.sim->runLoop.runFor(1.0);
    EXPECT_EQ(t.sim->streams.outLines(), (Lines{R"({"event":"chord_sent"})", c.event})) << c.what;
  }
}

TEST_F(PasteTest, ConfirmTellsWhetherTheTextLandedInTheFocusedField) {
  // Where the owner is never told of a read (the portal's clipboard), or the
  // target read the text and inserted nothing (a terminal's unsafe-paste
  // dialog), only the field itself can tell: its length and caret, never
  // its text, and nothing of a password field.
  struct Case {
    const char* what;
    bool pastes;              // the application takes the text in
    const char* fieldExtras;  // more of the field's description
    bool submit;
    bool emptiedOnReturn;     // a chat's field sends the text away
    json landed;
    bool dialogTakesFocus = false;  // the application asks before it inserts
  } cases[] = {
      {"pasted", true, "", false, false, true},
      {"pasted, then sent with Return", true, "", true, true, true},
      {"read and not inserted", false, "", false, false, false},
      {"a password field", true, R"(, "AXSubrole": "AXSecureTextField")", false, false, nullptr},
      {"a field with no text to read", true, R"(, "AXNumberOfCharacters": null, "AXSelectedTextRange": null)", false,
       false, nullptr},
      // A terminal shows only what its program echoes.
      {"a terminal whose program echoes nothing", false, R"(, "AXSubrole": "AXTerminal")", false, false, nullptr},
      {"a terminal that asks about an unsafe paste first", false, R"(, "AXSubrole": "AXTerminal")", false, false,
       false, true},
      {"a terminal that shows the text", true, R"(, "AXSubrole": "AXTerminal")", false, false, true},
  };
  for (const Case& c : cases) {
    std::string desktop = std::string(R"json({
      "applications": [{"id": "notes", "name": "Notes", "pid": 10, "frontmost": true, "readsClipboard": )json") +
                          (c.pastes ? "true" : "false") + R"json(,
        "windows": [{"children": [{"id": "field", "AXRole": "AXTextField", "AXValue": "to: ",
                                   "AXNumberOfCharacters": 4, "AXSelectedTextRange": {"range": [4, 0]})json" +
                          c.fieldExtras + R"json(}]},
                    {"AXSubrole": "AXDialog", "children": [{"id": "paste-anyway", "AXRole": "AXButton"}]}]}],
      "focused": "field"})json";
    PasteDesk t(desktop.c_str());
    t.sim->world->clipboard.contents[sim::SimClipboard::plainTextType] = "Ann ✓";
    if (c.emptiedOnReturn) {
      t.sim->world->keyboard.onPost = [&t](const sim::PostedKey& key) {
        if (key.keycode != platform::Key::Return || !key.down) return;
        auto field = testing::nodeNamed(*t.sim, "field");
        field->attributes[platform::Attribute::NumberOfCharacters] = platform::AttributeValue(4.0);
        field->attributes[platform::Attribute::SelectedTextRange] = platform::AttributeValue(platform::TextRange{4, 0});
      };
    }
    t.paste.pasteChord(c.submit, PasteChord::ControlV, true);
    if (c.dialogTakesFocus) t.focus("paste-anyway");
    t.sim->runLoop.runFor(1.0);
    auto lines = t.sim->streams.outLines();
    ASSERT_EQ(lines.size(), 2u) << c.what;
    EXPECT_EQ(json::parse(lines[1])["landed"], c.landed) << c.what;
    if (c.pastes && c.landed == true && !c.emptiedOnReturn) {
      const auto& count = testing::nodeNamed(*t.sim, "field")->attributes[platform::Attribute::NumberOfCharacters];
      EXPECT_EQ(std::get<double>(std::get<platform::AttributeValue>(count)), 9.0)
          << "five characters taken in, the check mark one of them";
    }
  }
}

TEST_F(PasteTest, WithoutConfirmNothingMoreIsSaid) {
  paste.pasteChord(false, PasteChord::ControlV);
  sim->runLoop.runFor(1.0);
  EXPECT_EQ(sim->streams.outLines(), Lines{R"({"event":"chord_sent"})"});
}

constexpr const char* kApplications = R"json({
  "keyboard": {"pasteModifier": "control"},
  "applications": [
    {"id": "term", "name": "Terminal", "pid": 10, "bundleIdentifier": "Xfce4-terminal",
     "windows": [{"children": [{"id": "vte", "AXRole": "AXTextArea", "AXSubrole": "AXTerminal"},
                               {"id": "entry", "AXRole": "AXTextField"}]}]},
    {"id": "xterm", "name": "xterm", "pid": 20, "bundleIdentifier": "XTerm"},
    {"id": "newterm", "name": "Brand New Term", "pid": 30,
     "windows": [{"children": [{"id": "newvte", "AXRole": "AXTextArea", "AXSubrole": "AXTerminal"}]}]},
    {"id": "editor", "name": "Mousepad", "pid": 40, "bundleIdentifier": "Mousepad",
     "windows": [{"children": [{"id": "text", "AXRole": "AXTextArea"}]}]}
  ]})json";

TEST(PasteChordChoice, ByHostRequestFocusedTerminalAndKnownApplications) {
  struct Case {
    const char* front;
    const char* focused;  // null: nothing focused
    std::optional<PasteChord> requested;
    bool commandPastes;
    PasteChord expected;
  } cases[] = {
      {"editor", "text", std::nullopt, false, PasteChord::ControlV},
      {"term", "vte", std::nullopt, false, PasteChord::ControlShiftV},
      {"term", "entry", std::nullopt, false, PasteChord::ControlShiftV},  // a known terminal by its class
      {"newterm", "newvte", std::nullopt, false, PasteChord::ControlShiftV},  // unknown name, terminal role
      {"xterm", nullptr, std::nullopt, false, PasteChord::ShiftInsert},  // no accessibility at all
      {"xterm", nullptr, PasteChord::ControlV, false, PasteChord::ControlV},  // the host knows better
      {"term", "vte", std::nullopt, true, PasteChord::ControlV},  // where Command pastes, it pastes everywhere
  };
  for (const auto& c : cases) {
    auto sim = testing::simFrom(kApplications);
    sim->world->keyboard.controlPastes = !c.commandPastes;
    sim->desktop.frontmostPid = testing::nodeNamed(*sim, c.front)->pid;
    if (c.focused) {
      sim->desktop.systemWide->attributes[platform::Attribute::FocusedElement] = sim::NodeRef{testing::nodeNamed(*sim, c.focused)};
    }
    EventChannel channel(sim->platform());
    Paste paste(sim->platform(), channel);
    EXPECT_EQ(paste.chooseChord(c.requested), c.expected) << c.front << " " << (c.focused ? c.focused : "-");
  }
}

}  // namespace
}  // namespace quorvel::Scribe
