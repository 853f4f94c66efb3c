#pragma once

#include <nlohmann/json.hpp>

#include "platform/refusal.h"

namespace quorvel::Scribe {

/// What the desktop refused: writing the clipboard, or posting the paste's keys.
enum class RefusedUse { Clipboard, Keys };

/// The members an "error" carries beside its code and message when the
/// desktop told why: "reason" (a name a host can act on) and "detail" (one
/// line for people).
nlohmann::json refusalFields(platform::Refusal refusal, RefusedUse use);

}  // namespace quorvel::Scribe
