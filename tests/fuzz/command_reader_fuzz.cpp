// Feeds arbitrary bytes to the dictation helper's command reader, line by
// line, on the in-memory desktop. The helper must never crash and must answer
// each line with at most one reply.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "dictation/commands.h"
#include "dictation/event_channel.h"
#include "dictation/key_tap.h"
#include "platform/sim/desktop_loader.h"
#include "platform/sim/sim_platform.h"

namespace {

constexpr const char* kDesktop = R"json({
  "applications": [{"id": "notes", "name": "Notes", "pid": 10, "frontmost": true,
    "windows": [{"children": [{"id": "area", "AXRole": "AXTextArea"}]}]}],
  "focused": "area"})json";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  sim::SimTestPlatform sim(sim::loadWorld(kDesktop).world);
  Scribe::EventChannel channel(sim.platform());
  Scribe::KeyTap tap(sim.platform(), channel);
  tap.installTap();
  Scribe::CommandReader reader(sim.platform(), channel, tap);

  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    std::string line = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    sim.streams.clearOut();
    bool goOn = reader.handleLine(line);
    sim.runLoop.runFor(0.01);  // the main-thread tasks the line queued (flags, trigger)
    std::size_t replies = sim.streams.outLines().size();
    if (replies > 1) std::abort();  // more than one reply to one line
    if (!goOn || end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
