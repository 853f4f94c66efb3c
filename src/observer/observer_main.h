#pragma once

#include <string>

#include "common/vocabulary.h"
#include "platform/platform.h"

namespace quorvel {

struct ObserverArguments {
  std::string targetTitle;
  std::string fallbackToken;
  std::string mode;  // "live", "dump", "list" or "mic"
};

/// Whether the fallback token names Teams ("teams" in any letter case).
bool tokenMeansTeams(const std::string& fallbackToken);

/// Runs the meeting observer in its mode. Ends through the platform's exit;
/// returns the status only where exit returns (in-memory platforms).
int runObserver(platform::Platform& platform, const Vocabulary& vocabulary,
                const ObserverArguments& arguments);

}  // namespace quorvel
