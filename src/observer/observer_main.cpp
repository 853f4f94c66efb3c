#include "observer/observer_main.h"

#include "observer/line_output.h"
#include "observer/live_mode.h"
#include "observer/observer_session.h"
#include "observer/tunables.h"
#include "text/unicode_text.h"

namespace quorvel {
namespace {

int notBuiltYet(platform::Platform& p, const std::string& what) {
  p.streams.writeErr("quorvel: " + what + " is not built yet\n");
  p.process.exit(1);
  return 1;
}

}  // namespace

bool tokenMeansTeams(const std::string& fallbackToken) {
  return text::findIgnoringCase(fallbackToken, "teams").has_value();
}

int runObserver(platform::Platform& p, const Vocabulary& vocabulary,
                const ObserverArguments& arguments) {
  ObserverSettings settings;
  settings.identity = {arguments.targetTitle, arguments.fallbackToken};
  settings.mode = arguments.mode;
  settings.isTeams = tokenMeansTeams(arguments.fallbackToken);
  settings.parentPid = p.process.parentProcessId();

  if (settings.mode == "mic") return notBuiltYet(p, "the microphone monitor (mic)");

  LineOutput output(p.streams);
  ObserverSession session(p, vocabulary, settings, output);

  if (!p.accessibility.isProcessTrusted()) {
    output.emit({"INFO", "accessibility not trusted"});
    p.process.exit(1);
    return 1;
  }
  p.accessibility.setMessagingTimeout(tunables::AX_MESSAGE_TIMEOUT);

  if (settings.mode == "list") return notBuiltYet(p, "the window list (list)");
  if (settings.mode == "dump") return notBuiltYet(p, "the tree dump (dump)");
  return runLive(session);
}

}  // namespace quorvel
