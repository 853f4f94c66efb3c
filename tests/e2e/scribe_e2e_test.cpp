// `quorvel --scribe` over real pipes, on described desktops.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/version.h"
#include "support/observer_run.h"

namespace quorvel::testing {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

const std::string kDesktop = readFile(QUORVEL_SOURCE_DIR "/examples/scribe-demo.json");

/// Sends lines and reads one reply per line that gets one.
struct Helper {
  explicit Helper(const std::string& description = kDesktop, std::map<std::string, std::string> env = {})
      : run(description, {"--scribe"}, std::move(env)) {}
  json next(double timeout = 5) {
    auto line = run.process->readLine(timeout);
    if (!line) return json();
    return json::parse(*line);
  }
  json ask(const std::string& command) {
    run.process->write(command + "\n");
    return next();
  }
  ObserverRun run;
};

json error(const char* code, const char* message) {
  return {{"event", "error"}, {"code", code}, {"message", message}};
}

TEST(ScribeProtocol, ReadyThenEveryCommandAnsweredInOrder) {
  Helper h;
  EXPECT_EQ(h.next(), (json{{"event", "ready"}, {"platform", "sim"}, {"version", version}}));
  for (const char* bad : {"", "not json", "[1, 2]", "{}", R"({"id": 1})", R"({"cmd": 3})", "\"snapshot\""}) {
    EXPECT_EQ(h.ask(bad), error("invalid_command", "unreadable command")) << bad;
  }
  EXPECT_EQ(h.ask(R"({"cmd": "Snapshot"})"), error("unknown_command", "unknown command"));
  EXPECT_EQ(h.ask(R"({"cmd": "paste_chord"})"), error("target_lost", "the dictation target is no longer in front"));
  EXPECT_EQ(h.ask(R"({"cmd": "snapshot", "id": {"session": [1, "two"]}})"),
            (json{{"event", "snapshot"}, {"id", {{"session", {1, "two"}}}}, {"text_field", true}, {"app", "Notes"}}));
  EXPECT_EQ(h.ask(R"({"cmd": "snapshot"})")["id"], json(nullptr));
  EXPECT_EQ(h.ask(R"({"cmd": "set_clipboard", "text": ""})"), (json{{"event", "clipboard_set"}}));
  for (const char* bad : {R"({"cmd": "set_clipboard"})", R"({"cmd": "set_clipboard", "text": null})",
                          R"({"cmd": "set_clipboard", "text": 5})"}) {
    EXPECT_EQ(h.ask(bad), error("clipboard_failed", "no text to write")) << bad;
  }
  // Commands without a reply: the next reply belongs to the next command.
  h.run.process->write(R"({"cmd": "arm_escape"})" "\n" R"({"cmd": "set_trigger", "key": "F5"})" "\n"
                       R"({"cmd": "set_trigger"})" "\n");
  EXPECT_EQ(h.ask(R"({"cmd": "paste_chord", "submit": "yes"})"), (json{{"event", "chord_sent"}}));
  h.run.process->write(R"({"cmd": "shutdown"})" "\n" R"({"cmd": "snapshot"})" "\n");
  EXPECT_EQ(h.run.process->readAllLines(3), Lines{}) << "nothing after shutdown";
  EXPECT_EQ(h.run.process->wait(3), 0);
}

TEST(ScribeProtocol, HostileLinesAreRefusedAndTheHelperGoesOn) {
  Helper h;
  h.next();
  auto nested = [](int levels) {
    return R"({"cmd": "snapshot", "id": )" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  const std::string nul("\0", 1);
  struct Case {
    std::string line;
    json reply;
  } cases[] = {
      {R"({"cmd":"snapshot","id":1})" + nul + "garbage", error("invalid_command", "unreadable command")},
      {R"({"cmd":"shutdown"})" + nul + "x", error("invalid_command", "unreadable command")},
      {R"({"cmd":"shutdown"} x)", error("invalid_command", "unreadable command")},
      {nested(100000), error("invalid_command", "unreadable command")},
      {nested(65), error("invalid_command", "unreadable command")},
      {std::string(2 << 20, ' ') + R"({"cmd":"shutdown"})", error("invalid_command", "line too long")},
      {nested(63), json{{"event", "snapshot"}, {"id", json::parse(std::string(63, '[') + std::string(63, ']'))},
                        {"text_field", true}, {"app", "Notes"}}},
      {R"({"cmd": "snapshot", "id": "[[{\"]"})",
       json{{"event", "snapshot"}, {"id", "[[{\"]"}, {"text_field", true}, {"app", "Notes"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(h.ask(c.line), c.reply) << c.line.substr(0, 60);
  EXPECT_FALSE(h.run.process->wait(0.2)) << "still running";
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->wait(3), 0);
}

TEST(ScribeProtocol, PastingPostsTheChordWithTheMarkerAndReleasesEverything) {
  Helper h;
  h.next();
  h.ask(R"({"cmd": "snapshot"})");
  h.ask(R"({"cmd": "set_clipboard", "text": "milk and eggs"})");
  EXPECT_EQ(h.ask(R"({"cmd": "paste_chord", "submit": true})"), (json{{"event", "chord_sent"}}));
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->wait(3), 0);
  Lines posted;
  for (const auto& line : h.run.journal()) {
    json entry = json::parse(line);
    if (!entry.contains("posted")) continue;
    EXPECT_NE(entry["marker"], 0);
    posted.push_back(std::to_string(entry["posted"].get<int>()) + (entry["down"].get<bool>() ? "+" : "-"));
  }
  EXPECT_EQ(posted, (Lines{"55+", "9+", "9-", "55-", "36+", "36-"}));
  std::string stderrText = h.run.process->readStderr(1);
  EXPECT_EQ(stderrText.find("milk"), std::string::npos) << "dictated text never in diagnostics";
}

TEST(ScribeProtocol, TheHostNamesTheChordOrTheHelperChoosesIt) {
  // Where Control pastes, as on Linux: Notes has no table entry; its class is made xterm's by the host's table.
  std::string desktop = kDesktop;
  desktop.insert(desktop.find('{') + 1, R"("keyboard": {"pasteModifier": "control"},)");
  struct Case {
    std::map<std::string, std::string> env;
    const char* command;
    Lines posted;
    const char* stderrPart;
  } cases[] = {
      {{}, R"({"cmd": "paste_chord", "confirm": true})", {"59+", "9+", "9-", "59-"}, ""},
      {{}, R"({"cmd": "paste_chord", "chord": "ctrl+shift+v", "confirm": true})",
       {"59+", "56+", "9+", "9-", "56-", "59-"}, ""},
      {{{"QUORVEL_PASTE_CHORDS", "notes=shift+insert|oops"}}, R"({"cmd": "paste_chord", "confirm": true})",
       {"56+", "114+", "114-", "56-"}, "scribe: QUORVEL_PASTE_CHORDS: \"oops\" is not name=chord"},
  };
  for (const auto& c : cases) {
    Helper h(desktop, c.env);
    h.next();
    h.ask(R"({"cmd": "snapshot"})");
    h.ask(R"({"cmd": "set_clipboard", "text": "milk and eggs"})");
    EXPECT_EQ(h.ask(c.command), (json{{"event", "chord_sent"}})) << c.command;
    json read = h.next();
    EXPECT_EQ(read["event"], "paste_read") << c.command;
    EXPECT_EQ(read["read"], true) << c.command << ": the demo's notes app pastes";
    EXPECT_EQ(read["landed"], true) << c.command;
    h.run.process->closeStdin();
    EXPECT_EQ(h.run.process->wait(3), 0);
    Lines posted;
    for (const auto& line : h.run.journal()) {
      json entry = json::parse(line);
      if (entry.contains("posted")) {
        posted.push_back(std::to_string(entry["posted"].get<int>()) + (entry["down"].get<bool>() ? "+" : "-"));
      }
    }
    EXPECT_EQ(posted, c.posted) << c.command;
    EXPECT_NE(h.run.process->readStderr(1).find(c.stderrPart), std::string::npos) << c.stderrPart;
  }
}

TEST(ScribeProtocol, AChordTheHelperCannotMeanIsRefusedBeforeAnyKeyMoves) {
  Helper h;
  h.next();
  h.ask(R"({"cmd": "snapshot"})");
  for (const char* command : {R"({"cmd": "paste_chord", "chord": "meta+v"})", R"({"cmd": "paste_chord", "chord": 7})"}) {
    EXPECT_EQ(h.ask(command),
              error("invalid_command", "unknown paste chord (ctrl+v, ctrl+shift+v, shift+insert)")) << command;
  }
  EXPECT_EQ(h.ask(R"({"cmd": "paste_chord", "chord": null})"), (json{{"event", "chord_sent"}})) << "null: not named";
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->wait(3), 0);
  int posted = 0;
  for (const auto& line : h.run.journal()) posted += json::parse(line).contains("posted");
  EXPECT_EQ(posted, 4) << "only the last command's chord";
}

TEST(ScribeProtocol, ARefusedClipboardWriteIsNeverFollowedByAPasteOfWhatWasThere) {
  // A clipboard that refuses text (no way to write it on this desktop) may
  // still hold what was there before: no paste until a write succeeds.
  std::string refusing = kDesktop;
  refusing.insert(refusing.find('{') + 1, R"("clipboard": {"refusedTypes": ["public.utf8-plain-text"]},)");
  Helper h(refusing);
  h.next();
  h.ask(R"({"cmd": "snapshot"})");
  EXPECT_EQ(h.ask(R"({"cmd": "set_clipboard", "text": "milk"})"),
            error("clipboard_failed", "could not write the clipboard"));
  for (const char* paste : {R"({"cmd": "paste_chord", "submit": true})", R"({"cmd": "paste_chord", "confirm": true})"}) {
    EXPECT_EQ(h.ask(paste), error("paste_failed", "the clipboard does not hold the text: the last write of it failed"));
  }
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->wait(3), 0);
  int posted = 0;
  for (const auto& line : h.run.journal()) posted += json::parse(line).contains("posted");
  EXPECT_EQ(posted, 0) << "no key moved";
}

TEST(ScribeProtocol, ARefusedWriteNamesTheCauseTheDesktopGave) {
  // The message stays the protocol's; the cause comes beside it, where the
  // desktop tells one, so that a host can say what the user must do.
  struct Case {
    const char* refusal;  // as the description names it; empty: none told
    const char* reason;
    const char* detailStart;
  } cases[] = {
      {"", nullptr, nullptr},
      {"unsupported", "unsupported", "this desktop offers the helper no way to write the clipboard"},
      {"consent_pending", "consent_pending", "the desktop has not been allowed yet"},
      {"declined", "declined", "the desktop's dialog was declined"},
      {"session_ended", "session_ended", "the desktop ended the session"},
  };
  for (const Case& c : cases) {
    std::string clipboard = R"("clipboard": {"refusedTypes": ["public.utf8-plain-text"])";
    if (*c.refusal) clipboard += std::string(R"(, "refusal": ")") + c.refusal + "\"";
    std::string desktop = kDesktop;
    desktop.insert(desktop.find('{') + 1, clipboard + "},");
    Helper h(desktop);
    h.next();
    json reply = h.ask(R"({"cmd": "set_clipboard", "text": "milk"})");
    EXPECT_EQ(reply["code"], "clipboard_failed") << c.refusal;
    EXPECT_EQ(reply["message"], "could not write the clipboard") << c.refusal;
    if (!c.reason) {
      EXPECT_FALSE(reply.contains("reason")) << reply;
      continue;
    }
    EXPECT_EQ(reply["reason"], c.reason);
    EXPECT_EQ(reply["detail"].get<std::string>().rfind(c.detailStart, 0), 0u) << reply;
  }
}

TEST(ScribeProtocol, ADesktopThatBindsTheTriggerTellsTheHostWhatBecameOfIt) {
  // Where the desktop binds the trigger as a global shortcut, the host hears
  // the outcome with a cause it can act on; a trigger the desktop never
  // bound must not look like one waiting for its first press.
  struct Case {
    const char* binding;  // the description's keyboard.triggerBinding
    json expected;
  } cases[] = {
      {R"({"outcome": "bound", "shortcut": "F8"})", {{"event", "trigger_bound"}, {"key", "F8"}, {"shortcut", "F8"}}},
      {R"({"outcome": "bound_without_key"})", {{"event", "trigger_unbound"}, {"key", "F8"}, {"reason", "no_key"}}},
      {R"({"outcome": "no_application_id"})", {{"event", "trigger_unbound"}, {"key", "F8"}, {"reason", "no_app_id"}}},
      {R"({"outcome": "declined"})", {{"event", "trigger_unbound"}, {"key", "F8"}, {"reason", "declined"}}},
      {R"({"outcome": "refused"})", {{"event", "trigger_unbound"}, {"key", "F8"}, {"reason", "refused"}}},
  };
  for (const Case& c : cases) {
    std::string desktop = kDesktop;
    desktop.insert(desktop.find('{') + 1, std::string(R"("keyboard": {"triggerBinding": )") + c.binding + "},");
    Helper h(desktop);
    ASSERT_EQ(h.next()["event"], "ready") << c.binding;
    h.run.process->write(R"({"cmd": "set_trigger", "key": "F8"})" "\n");
    json told = h.next();
    std::string message = told.value("message", "");
    told.erase("message");
    EXPECT_EQ(told, c.expected) << c.binding;
    if (told["event"] == "trigger_unbound") {
      EXPECT_FALSE(message.empty()) << c.binding;
    }
  }
  // What the host must do about a missing id depends on what the desktop could be told.
  std::string desktop = kDesktop;
  desktop.insert(desktop.find('{') + 1,
                 R"("keyboard": {"triggerBinding": {"outcome": "no_application_id", "applicationId": "not_named"}},)");
  Helper h(desktop);
  h.next();
  h.run.process->write(R"({"cmd": "set_trigger", "key": "F8"})" "\n");
  EXPECT_NE(h.next()["message"].get<std::string>().find("QUORVEL_APP_ID"), std::string::npos);
}

TEST(ScribeProtocol, TheDesktopsConsentTokenIsHandedToTheHost) {
  std::string desktop = kDesktop;
  desktop.insert(desktop.find('{') + 1, R"("keyboard": {"consentToken": "b3c1e0a2-token"},)");
  Helper h(desktop);
  EXPECT_EQ(h.next(), (json{{"event", "restore_token"}, {"token", "b3c1e0a2-token"}}));
  EXPECT_EQ(h.next()["event"], "ready");
}

TEST(ScribeProtocol, PasteChordBeforeAnySnapshotPostsNothing) {
  Helper h;
  h.next();
  EXPECT_EQ(h.ask(R"({"cmd": "paste_chord"})"), error("target_lost", "the dictation target is no longer in front"));
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->wait(3), 0);
  for (const auto& line : h.run.journal()) EXPECT_FALSE(json::parse(line).contains("posted")) << line;
}

TEST(ScribeProcess, EndOfInputEndsWithStatus0) {
  Helper h;
  h.next();
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->wait(3), 0);
}

TEST(ScribeProcess, ABadDescriptionEndsItBeforeItStartsWithStatus1) {
  // The only status 1: before any event, with the reason on standard error.
  ObserverRun run(R"json({"applications": [{"pid": 1, "windows": [{"childs": []}]}]})json", {"--scribe"});
  EXPECT_EQ(run.process->readAllLines(5), Lines{});
  EXPECT_EQ(run.process->wait(5), 1);
  std::string errors = run.process->readStderr(1);
  EXPECT_NE(errors.find("applications[0].windows[0].childs: unknown element field"), std::string::npos) << errors;
}

TEST(ScribeProcess, NoDisplayServerIsToldOnceAsItsCauseAndCommandsAreServed) {
  json description = json::parse(kDesktop);
  description["trusted"] = false;
  description["keyboard"]["unavailable"] = {{"reason", "no_display"}, {"message", "no X display: DISPLAY is not set"}};
  Helper h(description.dump());
  EXPECT_EQ(h.next(), (json{{"event", "keys_unavailable"},
                            {"reason", "no_display"},
                            {"message", "no X display: DISPLAY is not set"}}));
  EXPECT_EQ(h.ask(R"({"cmd": "set_clipboard", "text": "x"})"), (json{{"event", "clipboard_set"}}));
  // Retried every second, told once: neither it nor permission_missing again.
  EXPECT_EQ(h.next(2.5), json());
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->readAllLines(3), Lines{});
  EXPECT_EQ(h.run.process->wait(3), 0);
}

TEST(ScribeProcess, PermissionMissingOnceThenReadyWhenGranted) {
  json description = json::parse(kDesktop);
  description["trusted"] = false;
  description["timeline"] = json::parse(R"([{"at": 2.2, "trusted": true}])");
  Helper h(description.dump());
  EXPECT_EQ(h.next(), (json{{"event", "permission_missing"}, {"permission", "accessibility"}}));
  // Commands are served while permission is missing.
  EXPECT_EQ(h.ask(R"({"cmd": "snapshot", "id": 7})")["id"], 7);
  EXPECT_EQ(h.next(4), (json{{"event", "ready"}, {"platform", "sim"}, {"version", version}}));
  EXPECT_GT(h.run.elapsed(), 2.2);
  EXPECT_LT(h.run.elapsed(), 4.0) << "retried every second";
  h.run.process->closeStdin();
  EXPECT_EQ(h.run.process->readAllLines(3), Lines{});
  EXPECT_EQ(h.run.process->wait(3), 0);
}

TEST(ScribeProcess, TheAnnouncedParentKilledEndsIt) {
  pid_t parent = fork();
  if (parent == 0) {
    pause();
    _exit(0);
  }
  std::string announced = "+";  // a leading plus is allowed
  announced += std::to_string(parent);
  Helper h(kDesktop, {{"TARVO_PARENT_PID", announced}});
  h.next();
  EXPECT_EQ(h.run.process->wait(1.0), std::nullopt) << "alive while the announced parent lives";
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  auto killed = std::chrono::steady_clock::now();
  EXPECT_EQ(h.run.process->wait(3), 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count(), 1.0);
}

TEST(ScribeProcess, AMalformedParentPidAnnouncesNothing) {
  for (const char* value : {"12a", "", "-", "99999999999"}) {
    Helper h(kDesktop, {{"TARVO_PARENT_PID", value}});
    h.next();
    EXPECT_EQ(h.run.process->wait(0.8), std::nullopt) << value;
  }
}

TEST(ScribeProcess, KeyEventsAndRepliesAreWholeLines) {
  json description = json::parse(kDesktop);
  json steps = json::array();
  for (int i = 0; i < 40; ++i) {
    steps.push_back({{"at", 0.5 + i * 0.01}, {"key", i % 2 ? "up" : "down"}, {"keycode", 0}});
  }
  description["timeline"] = steps;
  Helper h(description.dump());
  h.next();
  for (int i = 0; i < 30; ++i) h.run.process->write(R"({"cmd": "snapshot"})" "\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  h.run.process->closeStdin();
  Lines lines = h.run.process->readAllLines(3);
  int keys = 0, snapshots = 0;
  for (const auto& line : lines) {
    json event = json::parse(line);  // every line is one whole event
    keys += event["event"] == "key";
    snapshots += event["event"] == "snapshot";
  }
  EXPECT_EQ(keys, 40);
  EXPECT_EQ(snapshots, 30);
}

}  // namespace
}  // namespace quorvel::testing
