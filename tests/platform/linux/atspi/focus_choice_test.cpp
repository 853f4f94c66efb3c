// Which of several focused elements the user types into.

#include "platform/linux/atspi/focus_choice.h"

#include <gtest/gtest.h>

namespace quorvel::platform::linuxdesktop {
namespace {

TEST(FocusChoice, WhatTheUserTypesInto) {
  const FocusCandidate tab{ATSPI_ROLE_PAGE_TAB, false, false};
  const FocusCandidate editor{ATSPI_ROLE_TEXT, true, true};
  const FocusCandidate viewport{ATSPI_ROLE_FILLER, false, false};
  const FocusCandidate terminal{ATSPI_ROLE_TERMINAL, false, true};
  const FocusCandidate panel{ATSPI_ROLE_PANEL, false, false};
  const FocusCandidate button{ATSPI_ROLE_PUSH_BUTTON, false, false};
  const FocusCandidate document{ATSPI_ROLE_DOCUMENT_WEB, false, true};
  const FocusCandidate textPanel{ATSPI_ROLE_PANEL, false, true};
  struct Case {
    const char* what;
    std::vector<FocusCandidate> found;
    std::optional<std::size_t> chosen;
  } cases[] = {
      {"Qt tabbed editor: the tab above, the editor, its viewport", {tab, editor, viewport}, 1},
      {"a read-only terminal takes typed text", {terminal}, 0},
      {"Emacs: a bare panel tells nothing", {panel}, std::nullopt},
      {"bare containers only", {panel, viewport}, std::nullopt},
      {"a focused button is a definite answer", {button}, 0},
      {"the innermost of non-containers", {tab, button, viewport}, 1},
      {"a page without a focused field", {document}, 0},
      {"a panel that has text is more than a container", {textPanel}, 0},
      {"nothing focused", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseFocused(c.found), c.chosen) << c.what;
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
