#include "platform/linux/atspi/browser_advice.h"

#include <gtest/gtest.h>

namespace quorvel::platform::linuxdesktop {
namespace {

struct Fixture {
  double now = 100;
  std::vector<BrowserProcess> running;
  std::vector<BrowserAdvice::Listed> listed;
  std::vector<std::string> told;
  int scans = 0;
  BrowserAdvice advice{{[this] { return now; },
                        [this](double) {
                          ++scans;
                          return running;
                        },
                        [this] { return listed; }, [this](const std::string& line) { told.push_back(line); }}};
};

TEST(BrowserAdvice, ABrowserOffTheDesktopIsToldOnceAfterTheGrace) {
  Fixture f;
  f.running = {{4100, "chromium", false}, {4200, "firefox-esr", true}, {4300, "chrome", false}};
  f.listed = {{4300, ":1.3", "Google Chrome"}};
  f.advice.checkBrowsersOffTheBus();
  EXPECT_TRUE(f.told.empty()) << "a browser started just now registers within two seconds";
  f.now += BrowserAdvice::graceSeconds;
  f.advice.checkBrowsersOffTheBus();
  ASSERT_EQ(f.told.size(), 2u) << "the listed one is not named";
  EXPECT_NE(f.told[0].find("chromium (process 4100) is not on the accessibility desktop"), std::string::npos);
  EXPECT_NE(f.told[1].find("firefox-esr (process 4200) has not joined"), std::string::npos);
  EXPECT_NE(f.told[1].find("GNOME_ACCESSIBILITY=1"), std::string::npos);
  f.now += 60;
  f.advice.checkBrowsersOffTheBus();
  EXPECT_EQ(f.told.size(), 2u) << "once";
}

TEST(BrowserAdvice, BrowsersThatJoinLaterAreThoseNotListedLookedForOnceASecond) {
  Fixture f;
  f.running = {{4100, "chromium", false}, {4200, "firefox", true}, {4201, "firefox", true}};
  f.listed = {{4201, ":1.8", "Firefox"}};
  auto pids = [&] {
    std::vector<Pid> pids;
    for (const BrowserProcess& browser : f.advice.browsersThatJoinLater()) pids.push_back(browser.pid);
    return pids;
  };
  EXPECT_EQ(pids(), std::vector<Pid>{4200});
  f.listed.push_back({4200, ":1.9", "Firefox"});
  f.now += 0.5;
  EXPECT_EQ(pids(), std::vector<Pid>{4200}) << "within the second, the last look stands";
  EXPECT_EQ(f.scans, 1);
  f.now += 0.5;
  EXPECT_TRUE(pids().empty());
}

TEST(BrowserAdvice, WindowsThatNeverShowADocumentAreToldOnceByName) {
  Fixture f;
  f.listed = {{4100, ":1.4", "Chromium"}, {4200, ":1.6", "Firefox"}};
  f.advice.noteDocument(":1.4", false);
  f.advice.noteDocument(":1.6", false);
  f.now += 2;
  f.advice.noteDocument(":1.6", true);  // its pages came
  f.now += BrowserAdvice::graceSeconds;
  f.advice.noteDocument(":1.4", false);
  f.advice.noteDocument(":1.6", false);
  f.advice.noteDocument(":1.4", false);
  ASSERT_EQ(f.told.size(), 1u);
  EXPECT_EQ(f.told[0].rfind("Chromium shows no web content in its windows", 0), 0u);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
