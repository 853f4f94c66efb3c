#include "platform/refusal.h"

#include <array>

namespace quorvel::platform {
namespace {

// In the order of the enum.
constexpr std::array<std::string_view, refusalCount> refusalNames = {
    "unsupported",
    "consent_pending",
    "declined",
    "session_ended",
};

}  // namespace

std::string_view nameOf(Refusal refusal) { return refusalNames[static_cast<std::size_t>(refusal)]; }

std::optional<Refusal> refusalNamed(std::string_view name) {
  for (std::size_t i = 0; i < refusalCount; ++i) {
    if (refusalNames[i] == name) return static_cast<Refusal>(i);
  }
  return std::nullopt;
}

}  // namespace quorvel::platform
