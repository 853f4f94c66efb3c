#include "platform/linux/wayland/portal/shortcut_outcome.h"

namespace quorvel::platform::linuxdesktop {

TriggerBinding::Outcome bindingOutcome(std::uint32_t code, const std::optional<std::string>& triggerDescription,
                                       bool idTold) {
  using Outcome = TriggerBinding::Outcome;
  if (triggerDescription) return triggerDescription->empty() ? Outcome::BoundWithoutKey : Outcome::Bound;
  if (code == 1) return Outcome::Declined;
  return idTold ? Outcome::Refused : Outcome::NoApplicationId;
}

}  // namespace quorvel::platform::linuxdesktop
