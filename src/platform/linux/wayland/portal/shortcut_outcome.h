#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace quorvel::platform::linuxdesktop {

/// What a BindShortcuts answer means for the trigger, read from its results
/// rather than its code: GNOME 48 answered 2 to a binding that succeeded,
/// with the shortcut in its results; KDE 5.27 answers 0 with no shortcut for
/// a caller it has no application id for; KDE 6.3 answers 0 with the
/// shortcut and no key when the key is taken.
/// `triggerDescription`: the trigger's "trigger_description" in the
/// results, empty when it has none, absent when the results leave the
/// trigger out. `idTold`: whether the desktop took the host's application id.
TriggerBinding::Outcome bindingOutcome(std::uint32_t code, const std::optional<std::string>& triggerDescription,
                                       bool idTold);

}  // namespace quorvel::platform::linuxdesktop
