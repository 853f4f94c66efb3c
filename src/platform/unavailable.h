#pragma once

#include <string>

namespace quorvel::platform {

/// Why a facility cannot work here when no permission is to blame, so that a
/// host tells its user what to fix instead of asking for a permission.
struct Unavailable {
  /// "no_display", "no_session", "no_portal" or "unsupported".
  std::string reason;
  /// One line for people.
  std::string message;
};

}  // namespace quorvel::platform
