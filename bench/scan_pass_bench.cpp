// One scan pass over a synthetic Meet window of about 2,000 elements with ten
// caption blocks and a microphone button, on the in-memory desktop.
//
// Prints platform reads per pass, the most reads of one attribute of one
// element in a steady-state pass, and the nanoseconds of our own logic per
// read: the pass's time minus the time the in-memory desktop takes to answer
// the same reads replayed directly.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/line_output.h"
#include "observer/observer_session.h"
#include "observer/scan_pass.h"
#include "platform/sim/sim_platform.h"

namespace {

using namespace quorvel;
using sim::Node;

std::shared_ptr<Node> make(std::initializer_list<std::pair<platform::Attribute, platform::AttributeValue>> attributes) {
  auto node = std::make_shared<Node>();
  for (const auto& [name, value] : attributes) node->attributes[name] = value;
  return node;
}

std::shared_ptr<Node> staticText(const std::string& text) {
  return make({{platform::Attribute::Role, std::string("AXStaticText")}, {platform::Attribute::Value, text}});
}

void adopt(const std::shared_ptr<Node>& parent, std::shared_ptr<Node> child) {
  child->parent = parent;
  parent->children.push_back(std::move(child));
}

/// A Meet-like window: participant tiles, a toolbar, ten caption blocks and
/// filler groups, about 2,000 elements in all.
std::unique_ptr<sim::SimWorld> meetingWorld(int* elementCount) {
  auto world = std::make_unique<sim::SimWorld>();
  auto app = std::make_shared<Node>();
  app->pid = 700;
  app->application = sim::ApplicationInfo{std::string("Google Chrome"), {}, {}, false, 0, false};
  auto window = make({{platform::Attribute::Role, std::string("AXWindow")},
                      {platform::Attribute::Title, std::string("Meet - abc-defg-hij")},
                      {platform::Attribute::Position, platform::Point{0, 25}},
                      {platform::Attribute::Size, platform::Size{1280, 800}}});
  adopt(app, window);
  int count = 1;
  auto web = make({{platform::Attribute::Role, std::string("AXWebArea")}});
  adopt(window, web);
  ++count;

  auto tiles = make({{platform::Attribute::Role, std::string("AXGroup")}});
  adopt(web, tiles);
  ++count;
  for (int t = 0; t < 12; ++t) {
    auto tile = make({{platform::Attribute::Role, std::string("AXGroup")},
                      {platform::Attribute::ClassList, platform::TextList{"dkjMxf", t == 0 ? "kssMZb" : "x"}}});
    auto label = make({{platform::Attribute::ClassList, platform::TextList{"oZRSLe"}}});
    adopt(label, staticText("Person " + std::to_string(t)));
    adopt(tile, label);
    for (int k = 0; k < 8; ++k) adopt(tile, make({{platform::Attribute::Role, std::string("AXImage")}, {platform::Attribute::ClassList, platform::TextList{"v"}}}));
    adopt(tiles, tile);
    count += 11;
  }

  auto toolbar = make({{platform::Attribute::Role, std::string("AXToolbar")}});
  adopt(web, toolbar);
  adopt(toolbar, make({{platform::Attribute::Role, std::string("AXButton")}, {platform::Attribute::Description, std::string("Turn off microphone (ctrl + d)")}}));
  for (int b = 0; b < 9; ++b) adopt(toolbar, make({{platform::Attribute::Role, std::string("AXButton")}, {platform::Attribute::Description, std::string("Other")}}));
  count += 11;

  auto captions = make({{platform::Attribute::Role, std::string("AXGroup")}, {platform::Attribute::ClassList, platform::TextList{"a4cQT"}}});
  adopt(web, captions);
  ++count;
  for (int b = 0; b < 10; ++b) {
    auto block = make({{platform::Attribute::ClassList, platform::TextList{"nMcdL", "vNKgIf"}}});
    adopt(block, staticText("Person " + std::to_string(b % 3)));
    for (int w = 0; w < 3; ++w) adopt(block, staticText("words " + std::to_string(b) + "." + std::to_string(w)));
    adopt(captions, block);
    count += 5;
  }

  // Filler: nested groups with texts, as the rest of a real page.
  while (count < 2000) {
    auto section = make({{platform::Attribute::Role, std::string("AXGroup")}, {platform::Attribute::ClassList, platform::TextList{"f1", "f2"}}});
    adopt(web, section);
    ++count;
    std::shared_ptr<Node> parent = section;
    for (int d = 0; d < 6 && count < 2000; ++d) {
      auto inner = make({{platform::Attribute::Role, std::string("AXGroup")}, {platform::Attribute::ClassList, platform::TextList{"g"}}});
      adopt(parent, inner);
      adopt(inner, staticText("filler"));
      count += 2;
      parent = inner;
    }
  }
  world->desktop.addApplication(app);
  *elementCount = count;
  return world;
}

struct Fixture {
  Fixture() : sim(meetingWorld(&elements)), vocabulary(loadVocabulary({})), output(sim.streams),
              session(sim.platform(), vocabulary, settings(), output) {
    for (int i = 0; i < 3; ++i) scanOnce(session);  // steady state: button remembered, captions seen
    sim.streams.clearOut();
  }
  static ObserverSettings settings() {
    ObserverSettings s;
    s.identity = {"Meet - abc-defg-hij", "abc-defg-hij"};
    s.mode = "live";
    s.parentPid = 4242;
    return s;
  }
  int elements = 0;
  sim::SimTestPlatform sim;
  Vocabulary vocabulary;
  LineOutput output;
  ObserverSession session;
};

void BM_SteadyStateScanPass(benchmark::State& state) {
  Fixture f;
  auto& stats = f.sim.desktop.stats;
  for (auto _ : state) {
    scanOnce(f.session);
    f.sim.streams.clearOut();
  }
  stats.reset();
  scanOnce(f.session);
  state.counters["elements"] = f.elements;
  state.counters["reads/pass"] = static_cast<double>(stats.reads);
}
BENCHMARK(BM_SteadyStateScanPass)->Unit(benchmark::kMicrosecond);

void BM_ReplayReadsOnly(benchmark::State& state) {
  Fixture f;
  std::vector<std::pair<platform::Element, platform::Attribute>> log;
  f.sim.desktop.readLog = &log;
  scanOnce(f.session);
  f.sim.desktop.readLog = nullptr;
  for (auto _ : state) {
    for (const auto& [element, attribute] : log) {
      benchmark::DoNotOptimize(f.sim.accessibility.copyAttributeValue(element, attribute));
    }
  }
  state.counters["reads/pass"] = static_cast<double>(log.size());
}
BENCHMARK(BM_ReplayReadsOnly)->Unit(benchmark::kMicrosecond);

/// The headline figures, measured directly and printed once.
void printSummary() {
  Fixture f;
  auto& stats = f.sim.desktop.stats;
  stats.trackPairs = true;
  stats.reset();
  std::vector<std::pair<platform::Element, platform::Attribute>> log;
  f.sim.desktop.readLog = &log;
  scanOnce(f.session);
  f.sim.desktop.readLog = nullptr;
  std::uint64_t reads = stats.reads;
  int maxRepeats = stats.maxRepeats();
  stats.trackPairs = false;

  using Clock = std::chrono::steady_clock;
  constexpr int rounds = 300;
  auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    scanOnce(f.session);
    f.sim.streams.clearOut();
  }
  auto t1 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    for (const auto& [element, attribute] : log) {
      benchmark::DoNotOptimize(f.sim.accessibility.copyAttributeValue(element, attribute));
    }
  }
  auto t2 = Clock::now();
  double pass = std::chrono::duration<double, std::nano>(t1 - t0).count() / rounds;
  double desktop = std::chrono::duration<double, std::nano>(t2 - t1).count() / rounds;
  std::printf("scan pass over %d elements, 10 caption blocks, remembered mic button:\n", f.elements);
  std::printf("  platform reads per pass            %llu\n", static_cast<unsigned long long>(reads));
  std::printf("  most reads of one element+attribute %d\n", maxRepeats);
  std::printf("  pass time                          %.1f us\n", pass / 1000);
  std::printf("  in-memory desktop's own share      %.1f us\n", desktop / 1000);
  std::printf("  our logic per platform read        %.0f ns (goal < 1000)\n", (pass - desktop) / reads);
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
