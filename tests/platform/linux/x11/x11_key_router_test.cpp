#include "platform/linux/x11/x11_key_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::platform::linuxdesktop {
namespace {

// A scripted stream: R = raw event, G = grabbed event, P = this process
// posts (before the events it causes arrive), E = this process posts a
// release only to end a grab (never handed on).
struct Step {
  char kind;  // 'R', 'G' or 'P'
  int keycode;
  bool down;
  unsigned long time = 0;
  bool synthetic = false;
  bool repeat = false;
};

struct Outcome {
  std::vector<std::string> heard;  // what the key logic was asked, in order
  std::vector<int> reposted;       // indexes of the steps posted again
};

// The logic removes key 74 (the trigger) and lets everything else through.
Outcome run(const std::vector<Step>& steps, int removed = 74) {
  Outcome out;
  KeyRouter router([&](int keycode, bool down, bool repeat) {
    out.heard.push_back(std::to_string(keycode) + (down ? "↓" : "↑") + (repeat ? "r" : ""));
    return keycode != removed;
  });
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.kind == 'P' || s.kind == 'E') {
      router.posted(s.keycode, s.down, s.kind == 'P');
      continue;
    }
    XKeyInput input{s.kind == 'R' ? XKeyInput::Kind::Raw : XKeyInput::Kind::Grabbed, s.keycode, s.down, s.time,
                    s.synthetic, s.repeat};
    if (router.handle(input)) out.reposted.push_back(static_cast<int>(i));
  }
  return out;
}

using Heard = std::vector<std::string>;
using Reposted = std::vector<int>;

TEST(KeyRouter, EachKeyEventIsHeardOnceWhicheverTwinComesFirst) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Heard heard;
    Reposted reposted;
  } cases[] = {
      {"ungrabbed keys arrive raw only", {{'R', 24, true, 1}, {'R', 24, false, 2}}, {"24↓", "24↑"}, {}},
      {"removed key, raw twin first",
       {{'R', 74, true, 5}, {'G', 74, true, 5}, {'R', 74, false, 6}, {'G', 74, false, 6}},
       {"74↓", "74↑"},
       {}},
      {"removed key, grabbed twin first",
       {{'G', 74, true, 5}, {'R', 74, true, 5}, {'G', 74, false, 6}, {'R', 74, false, 6}},
       {"74↓", "74↑"},
       {}},
      {"a grabbed key the logic lets through is posted again",
       {{'R', 9, true, 5}, {'G', 9, true, 5}, {'G', 9, false, 6}, {'R', 9, false, 6}},
       {"9↓", "9↑"},
       {1, 2}},
      {"twins are matched by time, not by key alone",
       {{'R', 74, true, 5}, {'R', 74, false, 6}, {'G', 74, true, 8}, {'R', 74, true, 8}},
       {"74↓", "74↑", "74↓"},
       {}},
      {"repeats come only grabbed and are heard as repeats",
       {{'R', 74, true, 5}, {'G', 74, true, 5}, {'G', 74, true, 40, false, true}, {'G', 74, true, 80, false, true}},
       {"74↓", "74↓r", "74↓r"},
       {}},
  };
  for (const Case& c : cases) {
    Outcome out = run(c.steps);
    EXPECT_EQ(out.heard, c.heard) << c.name;
    EXPECT_EQ(out.reposted, c.reposted) << c.name;
  }
}

TEST(KeyRouter, OwnEventsAreNeverHeardAndPassWhenAGrabCatchesThem) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Heard heard;
    Reposted reposted;
  } cases[] = {
      {"posted keys come back raw from the XTEST device",
       {{'P', 37, true}, {'P', 55, true}, {'R', 37, true, 3, true}, {'R', 55, true, 3, true}},
       {},
       {}},
      {"a user's XTEST keys (xdotool) are heard", {{'P', 37, true}, {'R', 55, true, 3, true}}, {"55↓"}, {}},
      {"the same key from a real keyboard is heard", {{'P', 36, true}, {'R', 36, true, 3, false}}, {"36↓"}, {}},
      {"an own event caught by a grab, raw first",
       {{'P', 74, true}, {'R', 74, true, 3, true}, {'G', 74, true, 3, true}},
       {},
       {2}},
      {"an own event caught by a grab, grabbed first",
       {{'P', 74, true}, {'G', 74, true, 3, true}, {'R', 74, true, 3, true}},
       {},
       {1}},
      {"the release that ends a grab is neither heard nor handed on; the real release is heard raw",
       {{'R', 74, true, 5}, {'G', 74, true, 5}, {'E', 74, false}, {'G', 74, false, 6, true}, {'R', 74, false, 6, true},
        {'R', 74, false, 9}},
       {"74↓", "74↑"},
       {}},
      {"a posted event whose twin never came does not hide later ones",
       {{'P', 37, true}, {'P', 37, false}, {'R', 37, false, 4, true}, {'R', 37, true, 9, true}},
       {"37↓"},
       {}},
  };
  for (const Case& c : cases) {
    Outcome out = run(c.steps);
    EXPECT_EQ(out.heard, c.heard) << c.name;
    EXPECT_EQ(out.reposted, c.reposted) << c.name;
  }
}

TEST(KeyRouter, StaleDecisionsAreBounded) {
  // Raw events whose grabbed twin never comes (another client held the
  // keyboard) must not pile up or be mistaken for later twins.
  std::vector<Step> steps;
  for (unsigned long t = 1; t <= 1000; ++t) steps.push_back({'R', 74, t % 2 == 1, t});
  steps.push_back({'G', 74, true, 2001});
  steps.push_back({'R', 74, true, 2001});
  Outcome out = run(steps);
  EXPECT_EQ(out.heard.size(), 1001u);
  EXPECT_EQ(out.heard.back(), "74↓");
  EXPECT_TRUE(out.reposted.empty());
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
