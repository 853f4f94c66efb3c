#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_output.h"
#include "observer/observer_main.h"
#include "observer/observer_session.h"
#include "common/vocabulary.h"
#include "support/sim_fixture.h"

namespace quorvel::testing {

/// An observer session on an in-memory desktop with a virtual clock.
struct ObserverHarness {
  /// `platformName` decides the platform's additions to the vocabulary
  /// (addPlatformWebHosts): "linux" for the hosts found there.
  explicit ObserverHarness(std::string_view description, const Environment& env = {},
                           std::string title = "Meet - abc-defg-hij",
                           std::string token = "abc-defg-hij", std::string_view platformName = "sim")
      : sim(simFrom(description)),
        vocabulary(vocabularyFor(env, platformName)),
        output(sim->streams),
        session(sim->platform(), vocabulary, settingsFor(title, token, *sim), output) {}

  static Vocabulary vocabularyFor(const Environment& env, std::string_view platformName) {
    Vocabulary vocabulary = loadVocabulary(env);
    addPlatformWebHosts(vocabulary, env, platformName);
    return vocabulary;
  }

  static ObserverSettings settingsFor(const std::string& title, const std::string& token,
                                      sim::SimTestPlatform& sim) {
    ObserverSettings s;
    s.identity = {title, token};
    s.mode = "live";
    s.isTeams = tokenMeansTeams(token);
    s.parentPid = sim.process.parentPid;
    return s;
  }

  std::vector<std::string> lines() const { return sim->streams.outLines(); }
  /// The lines written since the last call.
  std::vector<std::string> takeLines() {
    auto all = sim->streams.outLines();
    sim->streams.clearOut();
    return all;
  }

  std::unique_ptr<sim::SimTestPlatform> sim;
  Vocabulary vocabulary;
  LineOutput output;
  ObserverSession session;
};

}  // namespace quorvel::testing
