#include "observer/observer_main.h"

#include "meeting/diagnostics.h"
#include "micmonitor/mic_monitor.h"
#include "common/line_output.h"
#include "observer/live_mode.h"
#include "observer/observer_session.h"
#include "common/tunables.h"
#include "text/unicode_text.h"

namespace quorvel {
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

  LineOutput output(p.streams);
  if (settings.mode == "mic") return MicMonitor(p, output, settings.parentPid).runMicMonitor();

  ObserverSession session(p, vocabulary, settings, output);

  if (!p.accessibility.isProcessTrusted()) {
    output.emit({"INFO", "accessibility not trusted"});
    p.process.exit(1);
    return 1;
  }
  p.accessibility.setMessagingTimeout(tunables::AX_MESSAGE_TIMEOUT);

  if (settings.mode == "list") return runList(session);
  if (settings.mode == "dump") return runDump(session);
  return runLive(session);
}

}  // namespace quorvel
