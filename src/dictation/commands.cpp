#include "dictation/commands.h"

#include "dictation/clipboard_write.h"
#include "dictation/refusal_words.h"

namespace quorvel::Scribe {

using nlohmann::json;

namespace {

/// Deepest nesting of arrays and objects a command may have; deeper values
/// would cost the reply's writer a frame per level.
constexpr int maxCommandNesting = 64;

/// Whether the JSON text nests arrays and objects deeper than the limit;
/// brackets inside strings do not count. Linear, and stops at the limit.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

void CommandReader::error(const char* code, const char* message) {
  channel_.send("error", {{"code", code}, {"message", message}});
}

void CommandReader::readCommands() {
  while (!channel_.exiting()) {
    std::optional<platform::InputLine> line = platform_.streams.readLine();
    if (!line) {
      channel_.exitCleanly();
      return;
    }
    if (line->overlong) {
      error("invalid_command", "line too long");
      continue;
    }
    if (!handleLine(line->text)) return;
  }
}

const CommandReader::Command CommandReader::commands[] = {
    {"arm_escape", &CommandReader::armEscape},       {"disarm_escape", &CommandReader::disarmEscape},
    {"arm_enter", &CommandReader::armEnter},         {"disarm_enter", &CommandReader::disarmEnter},
    {"set_trigger", &CommandReader::setTrigger},     {"snapshot", &CommandReader::snapshot},
    {"set_clipboard", &CommandReader::setClipboardText}, {"paste_chord", &CommandReader::pasteChord},
    {"shutdown", &CommandReader::shutdown},
};

bool CommandReader::handleLine(const std::string& line) {
  // The JSON reader stops at a NUL as if the text ended there; a line with
  // one is not a command, whatever comes before it.
  if (line.find('\0') != std::string::npos || nestsDeeperThan(line, maxCommandNesting)) {
    error("invalid_command", "unreadable command");
    return true;
  }
  json command = json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (command.is_discarded() || !command.is_object() || !command.contains("cmd") || !command["cmd"].is_string()) {
    error("invalid_command", "unreadable command");
    return true;
  }
  const std::string name = command["cmd"].get<std::string>();
  for (const Command& known : commands) {
    if (name == known.name) return (this->*known.run)(command);
  }
  error("unknown_command", "unknown command");
  return true;
}

bool CommandReader::armEscape(const json&) {
  onMain([&tap = tap_] { tap.armEscape(true); });
  return true;
}

bool CommandReader::disarmEscape(const json&) {
  onMain([&tap = tap_] { tap.armEscape(false); });
  return true;
}

bool CommandReader::armEnter(const json&) {
  onMain([&tap = tap_] { tap.armEnter(true); });
  return true;
}

bool CommandReader::disarmEnter(const json&) {
  onMain([&tap = tap_] { tap.armEnter(false); });
  return true;
}

bool CommandReader::setTrigger(const json& command) {
  std::optional<std::string> key;
  if (command.contains("key") && command["key"].is_string()) key = command["key"].get<std::string>();
  onMain([&tap = tap_, key] { tap.setTrigger(key); });
  return true;
}

bool CommandReader::snapshot(const json& command) {
  json id = command.contains("id") ? command["id"] : json(nullptr);
  auto front =
      platform::runOnMain<std::optional<FrontApplication>>(platform_.runLoop, [this] { return paste_.frontmost(); });
  targetPid = front ? std::optional<platform::Pid>(front->pid) : std::nullopt;
  std::optional<bool> textField = paste_.focusedTextField();
  channel_.send("snapshot", {{"id", id},
                             {"text_field", textField ? json(*textField) : json(nullptr)},
                             {"app", front && front->name ? json(*front->name) : json(nullptr)}});
  return true;
}

bool CommandReader::setClipboardText(const json& command) {
  if (!command.contains("text") || !command["text"].is_string()) {
    error("clipboard_failed", "no text to write");  // the clipboard is as it was
    return true;
  }
  std::string text = command["text"].get<std::string>();
  struct Outcome {
    bool written;
    std::optional<platform::Refusal> refusal;
  };
  Outcome outcome = platform::runOnMain<Outcome>(platform_.runLoop, [this, &text] {
    bool written = setClipboard(platform_.clipboard, channel_, text);
    return Outcome{written, written ? std::nullopt : platform_.clipboard.refusal()};
  });
  // A refused write may leave what was there before (a desktop whose
  // clipboard cannot be written empties nothing): no paste may put that
  // into the target until a write succeeds.
  clipboardHoldsText_ = outcome.written;
  if (outcome.written) {
    channel_.send("clipboard_set");
    return true;
  }
  json fields = {{"code", "clipboard_failed"}, {"message", "could not write the clipboard"}};
  if (outcome.refusal) fields.update(refusalFields(*outcome.refusal, RefusedUse::Clipboard));
  channel_.send("error", fields);
  return true;
}

bool CommandReader::pasteChord(const json& command) {
  bool submit = command.contains("submit") && command["submit"].is_boolean() && command["submit"].get<bool>();
  // The host may name the chord; a name it cannot mean is refused before any key moves.
  std::optional<PasteChord> requested;
  if (command.contains("chord") && !command["chord"].is_null()) {
    if (command["chord"].is_string()) requested = parsePasteChord(command["chord"].get<std::string>());
    if (!requested) {
      channel_.send("error", {{"code", "invalid_command"},
                              {"message", "unknown paste chord (" + std::string(pasteChordNames) + ")"}});
      return true;
    }
  }
  if (!clipboardHoldsText_) {
    error("paste_failed", "the clipboard does not hold the text: the last write of it failed");
    return true;
  }
  paste_.waitForModifiersReleased();
  if (!targetPid || !paste_.bringToFront(*targetPid)) {
    error("target_lost", "the dictation target is no longer in front");
    return true;
  }
  platform_.runLoop.sleep(0.06);
  if (paste_.focusedTextField() == false) {
    error("no_text_field", "the dictation target no longer has a text field focused");
    return true;
  }
  bool confirm = command.contains("confirm") && command["confirm"].is_boolean() && command["confirm"].get<bool>();
  paste_.pasteChord(submit, paste_.chooseChord(requested), confirm);
  return true;
}

bool CommandReader::shutdown(const json&) {
  channel_.exitCleanly();
  return false;
}

}  // namespace quorvel::Scribe
