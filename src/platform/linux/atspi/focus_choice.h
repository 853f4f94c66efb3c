#pragma once

#include <atspi/atspi.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace quorvel::platform::linuxdesktop {

/// One element of a window marked focused, as found.
struct FocusCandidate {
  AtspiRole role = ATSPI_ROLE_INVALID;
  bool editable = false;
  bool hasText = false;  // offers the Text interface
};

/// Which of the focused elements of a window (in the order found, outer
/// before inner) the user types into. Toolkits mark more than the one: Qt
/// marks the current tab as well as the editor below it, and the editor's
/// viewport too. An editable element or a terminal wins; else the innermost
/// element that is more than a bare container; none when only containers
/// without text are focused (Emacs's panel): then nothing usable is known.
std::optional<std::size_t> chooseFocused(const std::vector<FocusCandidate>& candidates);

/// Whether the element takes typed text for certain, so no other focused
/// element need be looked for.
bool takesTypedText(const FocusCandidate& candidate);

}  // namespace quorvel::platform::linuxdesktop
