#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

#include "platform/platform.h"

namespace quorvel::recorder {

struct RecordingOptions {
  std::string title;       // a window whose title contains this
  double seconds = 30;     // how long changes are recorded
  double interval = 0.1;   // between two reads of the tree
  double findFor = 10;     // how long the window is looked for
};

struct Recording {
  nlohmann::json description;
  int readings = 0;           // times the whole tree was read
  double readingSeconds = 0;  // how long they took together
};

/// Records a window of the desktop into a desktop description: the
/// application, the window's tree, and its changes as timeline steps, ending
/// with the window closing so that a replay ends too. Runs the platform's
/// run loop until done; a text when no window was found.
std::variant<Recording, std::string> record(platform::Platform& platform, const RecordingOptions& options);

/// The description as text: one timeline step per line.
std::string formatDescription(const nlohmann::json& description);

}  // namespace quorvel::recorder
