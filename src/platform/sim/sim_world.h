#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sim/sim_audio.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_process.h"

namespace quorvel::sim {

/// A value as written in a description: element references stay names until
/// the element they name exists.
struct ScriptedValue {
  SimValue value;
  std::vector<std::string> elementIds;
  bool elementList = false;
};

/// One change of the desktop at a given time.
struct TimelineStep {
  enum class Kind { Set, Unset, Add, Remove, Launch, Quit, Notify, Frontmost, EndParent, Audio, Trusted, Input };
  double at = 0;
  Kind kind = Kind::Set;
  std::string target;  // element or application id
  std::map<platform::Attribute, ScriptedValue> attributes;  // Set
  std::vector<platform::Attribute> names;                   // Unset
  std::shared_ptr<Node> element;                    // Add, Launch
  std::size_t index = SIZE_MAX;                     // Add
  std::optional<platform::Notification> notification;  // Notify, or posted after the change
  std::function<void(SimAudio&)> audioChange;       // Audio
  bool trusted = true;                              // Trusted
  platform::TapEvent input;                         // Input: a key, flags, pointer or tap-disabled event
};

/// Everything of the in-memory desktop that a description sets up.
struct SimWorld {
  SimDesktop desktop;
  SimAudio audio;
  SimKeyboard keyboard;
  SimClipboard clipboard;
  std::vector<TimelineStep> timeline;
};

/// Applies one step; an empty result, or what went wrong.
std::string applyStep(SimWorld& world, SimProcess& process, const TimelineStep& step);

/// Schedules every step on the run loop, relative to now. Problems found when
/// a step runs go to `report`.
void scheduleTimeline(SimWorld& world, SimProcess& process, platform::RunLoop& runLoop,
                      std::function<void(const std::string&)> report);

/// Turns a scripted value into a stored one, resolving element names.
SimValue resolveValue(const SimDesktop& desktop, const ScriptedValue& scripted);

}  // namespace quorvel::sim
