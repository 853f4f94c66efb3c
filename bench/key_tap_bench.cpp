// The cost of one key event through the tap callback and the key logic, on
// the in-memory desktop (the events reported are serialised and written too).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "dictation/event_channel.h"
#include "dictation/key_tap.h"
#include "platform/sim/desktop_loader.h"
#include "platform/sim/sim_platform.h"

namespace {

using namespace quorvel;
namespace Type = platform::TapEventType;

struct Fixture {
  Fixture() : sim(sim::loadWorld("{}").world), channel(sim.platform()), tap(sim.platform(), channel) {
    tap.installTap();
    tap.setTrigger(std::string("F5"));
  }
  /// One typing round: a letter, Shift with a letter, the trigger; 8 events.
  void round() {
    auto key = [&](std::uint32_t type, std::int64_t keycode, std::uint64_t flags = 0) {
      platform::TapEvent e;
      e.type = type;
      e.keycode = keycode;
      e.flags = flags;
      benchmark::DoNotOptimize(tap.handleTap(e));
    };
    key(Type::KeyDown, 0);
    key(Type::KeyUp, 0);
    key(Type::FlagsChanged, 56, 0x20002);
    key(Type::KeyDown, 1, 0x20002);
    key(Type::KeyUp, 1, 0x20002);
    key(Type::FlagsChanged, 56, 0);
    key(Type::KeyDown, 96);
    key(Type::KeyUp, 96);
    sim.streams.clearOut();
  }
  sim::SimTestPlatform sim;
  Scribe::EventChannel channel;
  Scribe::KeyTap tap;
};

void BM_KeyEvent(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.round();
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_KeyEvent);

void printSummary() {
  Fixture f;
  constexpr int rounds = 20000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f.round();
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::printf("key event through the tap callback: %.0f ns per event (goal < 2000)\n", ns / (rounds * 8));
}

}  // namespace

int main(int argc, char** argv) {
  printSummary();
  if (argc > 1 && std::string(argv[1]) == "--summary") return 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
