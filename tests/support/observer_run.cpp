#include "support/observer_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorvel::testing {

ObserverRun::ObserverRun(const std::string& description, std::vector<std::string> args,
                         std::map<std::string, std::string> env, bool behindIntermediateParent)
    : scenario_(temporaryPath("desktop") + ".json"), journal_(temporaryPath("journal")) {
  writeFile(scenario_, description);
  Subprocess::Options options;
  options.argv = {QUORVEL_BINARY};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = {{"QUORVEL_PLATFORM", "sim"}, {"QUORVEL_SIM", scenario_}, {"QUORVEL_SIM_JOURNAL", journal_}};
  for (auto& [k, v] : env) options.env[k] = v;
  options.behindIntermediateParent = behindIntermediateParent;
  started_ = Clock::now();
  process = std::make_unique<Subprocess>(options);
}

ObserverRun::~ObserverRun() {
  process.reset();
  std::remove(scenario_.c_str());
  std::remove(journal_.c_str());
}

bool ObserverRun::waitFor(const std::string& line, double timeout) {
  auto start = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - start).count() < timeout) {
    auto got = process->readLine(0.1);
    if (!got) continue;
    seen.push_back(*got);
    if (*got == line) return true;
  }
  return false;
}

std::map<std::pair<int, std::string>, std::string> ObserverRun::finalWrites() const {
  std::map<std::pair<int, std::string>, std::string> last;
  for (const auto& line : readFileLines(journal_)) {
    auto entry = nlohmann::json::parse(line);
    if (!entry.contains("attribute")) continue;
    last[{entry["pid"].get<int>(), entry["attribute"].get<std::string>()}] = entry["value"].dump();
  }
  return last;
}

void ObserverRun::expectRestored(const std::map<int, bool>& prior) const {
  auto last = finalWrites();
  for (const auto& [pid, enhanced] : prior) {
    std::string manual = last[{pid, "AXManualAccessibility"}];
    std::string enhancedUi = last[{pid, "AXEnhancedUserInterface"}];
    EXPECT_EQ(manual, "false") << pid;
    EXPECT_EQ(enhancedUi, enhanced ? "true" : "false") << pid;
  }
}

std::vector<std::string> ObserverRun::journal() const { return readFileLines(journal_); }

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace quorvel::testing
