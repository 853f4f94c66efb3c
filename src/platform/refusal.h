#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::platform {

/// Why the desktop did not let the clipboard be written or keys be posted,
/// where it says. Names (the `nameOf` table) are those descriptions use.
enum class Refusal : std::uint8_t {
  Unsupported,     // "unsupported": this desktop offers no way at all
  ConsentPending,  // "consent_pending": the user has not answered the desktop's dialog yet
  Declined,        // "declined": the user said no in it
  SessionEnded,    // "session_ended": the desktop ended the session the user had agreed to
};

inline constexpr std::size_t refusalCount = static_cast<std::size_t>(Refusal::SessionEnded) + 1;

std::string_view nameOf(Refusal refusal);
std::optional<Refusal> refusalNamed(std::string_view name);

}  // namespace quorvel::platform
