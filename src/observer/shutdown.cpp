#include "observer/shutdown.h"

namespace quorvel {

void watchStdinForShutdown(platform::RunLoop& runLoop, platform::StandardStreams& streams,
                           std::function<void()> shutdown) {
  runLoop.detachThread([&streams, shutdown = std::move(shutdown)] {
    while (true) {
      std::optional<platform::InputLine> line = streams.readLine();
      if (!line || (!line->overlong && line->text == "STOP")) break;
    }
    shutdown();
  });
}

}  // namespace quorvel
