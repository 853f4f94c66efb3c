// Window titles without the browser's own name.

#include "platform/linux/window_titles.h"

#include <gtest/gtest.h>

namespace quorvel::platform::linuxdesktop {
namespace {

TEST(TitleSuffix, TheBrowsersNameIsTakenOffOnce) {
  struct Case {
    const char* title;
    const char* application;
    const char* expected;
  } cases[] = {
      {"Meet - abc-defg-hij - Chromium", "Chromium", "Meet - abc-defg-hij"},
      {"Meet - abc-defg-hij \u2014 Mozilla Firefox", "Firefox", "Meet - abc-defg-hij"},
      {"Meet - abc-defg-hij \u2014 Firefox", "Firefox", "Meet - abc-defg-hij"},
      {"Meet - abc-defg-hij \u2013 Vivaldi", "Vivaldi", "Meet - abc-defg-hij"},
      {"Chromium", "Chromium", "Chromium"},                    // nothing before the name: left whole
      {"Notes - Chromium - Chromium", "Chromium", "Notes - Chromium"},
      {"Meet - abc-defg-hij - chromium", "Chromium", "Meet - abc-defg-hij - chromium"},  // literal
      {"Meet \u2014 Mozilla Firefox", "", "Meet \u2014 Mozilla Firefox"},
      {"Mozilla Firefox", "Firefox", "Mozilla Firefox"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutApplicationSuffix(c.title, c.application), c.expected) << c.title;
}

TEST(TitleSuffix, AListedTitleIsThePagesWithOneBrowserName) {
  struct Case {
    const char* listed;
    const char* title;
    bool matches;
  } cases[] = {
      {"Meet - abc", "Meet - abc", true},
      {"Meet - abc - Chromium", "Meet - abc", true},
      {"Meet - abc — Mozilla Firefox", "Meet - abc", true},
      {"Meet - abc – Vivaldi", "Meet - abc", true},
      {"Meet - abc - Other - Chromium", "Meet - abc", false},  // another page whose title begins alike
      {"Meet - abcd - Chromium", "Meet - abc", false},
      {"Meet - abc - ", "Meet - abc", false},
      {"Meet - abc", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(titleMatches(c.listed, c.title), c.matches) << c.listed;
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
