#pragma once

#include "platform/environment.h"
#include "platform/platform.h"

namespace quorvel::Scribe {

/// The dictation helper: key watch, commands from standard input, events on
/// standard output, until end of input, "shutdown" or the parent is gone.
/// Ends the process with status 0.
int run(platform::Platform& platform, const Environment& env);

}  // namespace quorvel::Scribe
