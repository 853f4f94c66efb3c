#include "platform/linux/atspi/focus_choice.h"

namespace quorvel::platform::linuxdesktop {
namespace {

bool bareContainer(const FocusCandidate& candidate) {
  if (candidate.hasText) return false;
  switch (candidate.role) {
    case ATSPI_ROLE_INVALID:
    case ATSPI_ROLE_UNKNOWN:
    case ATSPI_ROLE_APPLICATION:
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT:
    case ATSPI_ROLE_REDUNDANT_OBJECT:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_GLASS_PANE:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_SPLIT_PANE:
    case ATSPI_ROLE_OPTION_PANE:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool takesTypedText(const FocusCandidate& candidate) {
  return candidate.editable || candidate.role == ATSPI_ROLE_TERMINAL;
}

std::optional<std::size_t> chooseFocused(const std::vector<FocusCandidate>& candidates) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (takesTypedText(candidates[i])) return i;
  }
  for (std::size_t i = candidates.size(); i-- > 0;) {
    if (!bareContainer(candidates[i])) return i;
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
