#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "dictation/event_channel.h"
#include "dictation/key_tap.h"
#include "dictation/paste.h"
#include "platform/platform.h"

namespace quorvel::Scribe {

/// Reads the host's JSON commands, one per line, and carries them out one at
/// a time, each reply sent before the next line is read.
class CommandReader {
 public:
  CommandReader(platform::Platform& platform, EventChannel& channel, KeyTap& tap, PasteChordRules rules = {})
      : platform_(platform), channel_(channel), tap_(tap), paste_(platform, channel, std::move(rules)) {}

  /// Until end of input or "shutdown"; both end the process.
  void readCommands();
  /// One command line; false once the reader must stop.
  bool handleLine(const std::string& line);

 private:
  // One handler per command; false once the reader must stop.
  struct Command {
    const char* name;
    bool (CommandReader::*run)(const nlohmann::json& command);
  };
  static const Command commands[];
  bool armEscape(const nlohmann::json& command);
  bool disarmEscape(const nlohmann::json& command);
  bool armEnter(const nlohmann::json& command);
  bool disarmEnter(const nlohmann::json& command);
  bool setTrigger(const nlohmann::json& command);
  bool snapshot(const nlohmann::json& command);
  bool setClipboardText(const nlohmann::json& command);
  bool pasteChord(const nlohmann::json& command);
  bool shutdown(const nlohmann::json& command);

  void error(const char* code, const char* message);
  void onMain(std::function<void()> task) { platform_.runLoop.post(std::move(task)); }

  platform::Platform& platform_;
  EventChannel& channel_;
  KeyTap& tap_;
  Paste paste_;
  std::optional<platform::Pid> targetPid;
  bool clipboardHoldsText_ = true;  // false from a refused clipboard write to the next that succeeds
};

}  // namespace quorvel::Scribe
