#include "platform/linux/wayland/portal/shortcut_outcome.h"

#include <gtest/gtest.h>

#include "platform/linux/wayland/portal/portal_host.h"

namespace quorvel::platform::linuxdesktop {
namespace {

using Outcome = TriggerBinding::Outcome;

TEST(ShortcutOutcome, TheResultsDecideNotTheCode) {
  struct Case {
    const char* seen;
    std::uint32_t code;
    std::optional<std::string> description;
    bool idTold;
    Outcome expected;
  } cases[] = {
      {"bound, answered 0", 0, "F8", false, Outcome::Bound},
      {"GNOME 48: bound, answered 2", 2, "F8", true, Outcome::Bound},
      {"KDE 6.3: the key taken, bound without one", 0, "", false, Outcome::BoundWithoutKey},
      {"KDE 5.27: answered 0, nothing bound, no id", 0, std::nullopt, false, Outcome::NoApplicationId},
      {"GNOME 48: refused at once, no id", 2, std::nullopt, false, Outcome::NoApplicationId},
      {"refused though the id was told", 2, std::nullopt, true, Outcome::Refused},
      {"answered 0 with nothing bound, the id told", 0, std::nullopt, true, Outcome::Refused},
      {"the user said no", 1, std::nullopt, true, Outcome::Declined},
      {"the user said no, no id", 1, std::nullopt, false, Outcome::Declined},
  };
  for (const Case& c : cases) EXPECT_EQ(bindingOutcome(c.code, c.description, c.idTold), c.expected) << c.seen;
}

TEST(PortalHost, WhatTheHostHandsOverIsCheckedBeforeAPortalHearsIt) {
  for (const char* id : {"com.example.Notes", "org.gnome.TextEditor", "io.github.some_one.App-2"}) {
    EXPECT_TRUE(isApplicationId(id)) << id;
  }
  for (const char* id : {"", "notes", "com..example", ".com.example", "com.example.", "com.1example",
                         "com.example/../../etc", "com.exam ple", "com.exämple"}) {
    EXPECT_FALSE(isApplicationId(id)) << id;
  }
  EXPECT_FALSE(isApplicationId("a." + std::string(254, 'b')));
  EXPECT_TRUE(isRestoreToken("8a1f4c2e-1b7d-4f1e-9e55-0f6c3a2b9d10"));
  for (const std::string& token : {std::string(), std::string("two words"), std::string("line\nbreak"),
                                  std::string(513, 'x'), std::string("caf\xc3\xa9")}) {
    EXPECT_FALSE(isRestoreToken(token)) << token;
  }
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
