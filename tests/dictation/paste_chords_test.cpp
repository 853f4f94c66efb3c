#include "dictation/paste_chords.h"

#include <gtest/gtest.h>

namespace quorvel::Scribe {
namespace {

TEST(PasteChords, NamesBothWays) {
  for (PasteChord chord : {PasteChord::ControlV, PasteChord::ControlShiftV, PasteChord::ShiftInsert}) {
    EXPECT_EQ(parsePasteChord(pasteChordName(chord)), chord);
  }
  EXPECT_EQ(parsePasteChord(" Ctrl+Shift+V "), PasteChord::ControlShiftV);
  for (const char* bad : {"", "ctrl", "cmd+v", "ctrl+v+x", "shift+ins"}) EXPECT_EQ(parsePasteChord(bad), std::nullopt) << bad;
}

TEST(PasteChords, KnownApplicationsAndTheFocusedTerminal) {
  struct Case {
    std::optional<std::string> name, windowClass;
    bool terminal;
    PasteChord expected;
  } cases[] = {
      {"mousepad", "Mousepad", false, PasteChord::ControlV},
      {std::nullopt, std::nullopt, false, PasteChord::ControlV},
      {"xterm", "XTerm", false, PasteChord::ShiftInsert},
      {"urxvt", std::nullopt, false, PasteChord::ShiftInsert},
      {"emacs", "Emacs", false, PasteChord::ShiftInsert},
      {"Terminal", "Xfce4-terminal", false, PasteChord::ControlShiftV},  // by class whatever the title-like name
      {"kitty", std::nullopt, false, PasteChord::ControlShiftV},
      {std::nullopt, "org.wezfurlong.wezterm", false, PasteChord::ControlShiftV},
      {"FeatherPad", "featherpad", false, PasteChord::ControlV},
      {"Brand New Term", "brand-new-term", true, PasteChord::ControlShiftV},  // the role, not a list
      {"sterm", "st-ish", false, PasteChord::ControlV},  // names are whole, not substrings
  };
  PasteChordRules rules;
  for (const auto& c : cases) {
    EXPECT_EQ(rules.choose({c.name, c.windowClass, c.terminal}), c.expected) << c.name.value_or("-");
  }
}

TEST(PasteChords, TheHostsTableComesFirst) {
  std::vector<std::string> problems;
  PasteChordRules rules = PasteChordRules::fromEnvironment(
      {{"QUORVEL_PASTE_CHORDS", "XTerm=ctrl+shift+v | myide=shift+insert||embedded term=ctrl+shift+v"}}, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(rules.choose({"xterm", "XTerm", false}), PasteChord::ControlShiftV);
  EXPECT_EQ(rules.choose({"MyIDE", std::nullopt, false}), PasteChord::ShiftInsert);
  EXPECT_EQ(rules.choose({"Embedded Term", std::nullopt, true}), PasteChord::ControlShiftV);
  EXPECT_EQ(rules.choose({"emacs", std::nullopt, false}), PasteChord::ShiftInsert) << "the rest as before";
}

TEST(PasteChords, UnreadableEntriesAreNamedAndLeftOut) {
  std::vector<std::string> problems;
  PasteChordRules rules =
      PasteChordRules::fromEnvironment({{"QUORVEL_PASTE_CHORDS", "kitty|=ctrl+v|xterm=meta+v|emacs=ctrl+v"}}, problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "QUORVEL_PASTE_CHORDS: \"kitty\" is not name=chord (chords: ctrl+v, ctrl+shift+v, "
                          "shift+insert); left out",
                          "QUORVEL_PASTE_CHORDS: \"=ctrl+v\" is not name=chord (chords: ctrl+v, ctrl+shift+v, "
                          "shift+insert); left out",
                          "QUORVEL_PASTE_CHORDS: \"xterm=meta+v\" is not name=chord (chords: ctrl+v, ctrl+shift+v, "
                          "shift+insert); left out"}));
  EXPECT_EQ(rules.choose({"emacs", std::nullopt, false}), PasteChord::ControlV) << "the readable entry holds";
  EXPECT_EQ(rules.choose({"xterm", std::nullopt, false}), PasteChord::ShiftInsert);

  std::string many;
  for (int i = 0; i < 300; ++i) many += "app" + std::to_string(i) + "=ctrl+v|";
  problems.clear();
  PasteChordRules::fromEnvironment({{"QUORVEL_PASTE_CHORDS", many}}, problems);
  EXPECT_EQ(problems, (std::vector<std::string>{"QUORVEL_PASTE_CHORDS: more than 256 entries; the rest are left out"}));
}

}  // namespace
}  // namespace quorvel::Scribe
