#pragma once

#include <functional>

#include "platform/run_loop.h"
#include "platform/standard_streams.h"

namespace quorvel {

/// Watches standard input on its own thread; at the line "STOP" (exactly) or
/// at end of input, calls `shutdown` on that thread and finishes, so it must
/// be safe to call from any thread (it hands the work to the main queue).
/// Other lines are ignored. The watcher touches no observer state.
void watchStdinForShutdown(platform::RunLoop& runLoop, platform::StandardStreams& streams,
                           std::function<void()> shutdown);

}  // namespace quorvel
