#include "platform/linux/modifier_state.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/keyboard.h"

namespace quorvel::platform::linuxdesktop {
namespace {

using Note = ModifierState::Note;

TEST(ModifierState, FollowsPressesAndReleasesAsTheFlagWord) {
  struct Step {
    std::int64_t key;
    bool down, repeat;
    Note note;
    std::uint64_t flags;  // after the step
  };
  const std::uint64_t leftControl = Modifier::Control | Modifier::LeftControlKey;
  const std::uint64_t rightShift = Modifier::Shift | Modifier::RightShiftKey;
  const Step steps[] = {
      {Key::AnsiV, true, false, Note::NotAModifier, 0},
      {Key::Control, true, false, Note::Changed, leftControl},
      {Key::Control, true, true, Note::Unchanged, leftControl},  // a repeat changes nothing
      {Key::RightShift, true, false, Note::Changed, leftControl | rightShift},
      {Key::CapsLock, true, false, Note::Changed, leftControl | rightShift},  // toggles; its lock is the server's
      {Key::CapsLock, false, false, Note::Unchanged, leftControl | rightShift},
      {Key::Control, false, false, Note::Changed, rightShift},
      {Key::RightControl, false, false, Note::Changed, rightShift},  // a release never seen pressed
      {Key::RightShift, false, false, Note::Changed, 0},
  };
  ModifierState state;
  for (const Step& step : steps) {
    EXPECT_EQ(state.note(step.key, step.down, step.repeat), step.note) << step.key;
    EXPECT_EQ(state.flags(), step.flags) << step.key;
  }
}

TEST(ModifierState, DescribesAKeyEventAsTheModifiersMakeIt) {
  ModifierState state;
  TapEvent control{TapEventType::KeyDown, Key::Control};
  EXPECT_TRUE(state.describe(control, true));
  EXPECT_EQ(control.type, TapEventType::FlagsChanged);
  EXPECT_EQ(control.flags, Modifier::Control | Modifier::LeftControlKey);
  TapEvent v{TapEventType::KeyDown, Key::AnsiV};
  EXPECT_TRUE(state.describe(v, true));
  EXPECT_EQ(v.type, TapEventType::KeyDown);
  EXPECT_EQ(v.flags, Modifier::Control | Modifier::LeftControlKey) << "typed with Control held";
  TapEvent capsUp{TapEventType::KeyUp, Key::CapsLock};
  EXPECT_FALSE(state.describe(capsUp, false)) << "Caps Lock's release is no event";
}

TEST(ModifierState, ForgetsWhatTheDeviceNoLongerHoldsOneReleaseAtATime) {
  ModifierState state;
  state.note(Key::Control, true, false);
  state.note(Key::Shift, true, false);
  state.note(Key::Option, true, false);
  std::vector<std::pair<std::int64_t, std::uint64_t>> released;
  state.keepOnly({Key::Shift}, [&](std::int64_t key, std::uint64_t after) { released.emplace_back(key, after); });
  const std::uint64_t shift = Modifier::Shift | Modifier::LeftShiftKey;
  EXPECT_EQ(released, (std::vector<std::pair<std::int64_t, std::uint64_t>>{
                          {Key::Option, shift | Modifier::Control | Modifier::LeftControlKey},
                          {Key::Control, shift}}));
  EXPECT_EQ(state.flags(), shift);
  EXPECT_EQ(ModifierState::flagsOf({Key::CapsLock, Key::RightCommand, Key::AnsiV}),
            Modifier::Command | Modifier::RightCommandKey);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
