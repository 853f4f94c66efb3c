#pragma once

#include <string_view>

#include "dictation/event_channel.h"
#include "platform/clipboard.h"

namespace quorvel::Scribe {

/// Replaces the clipboard with the text, for this device only, marked so that
/// clipboard-history tools leave it out. True when the text is there.
bool setClipboard(platform::Clipboard& clipboard, EventChannel& channel, std::string_view text);

}  // namespace quorvel::Scribe
