#include "dictation/scribe.h"

#include <memory>
#include <utility>

#include "dictation/commands.h"
#include "dictation/event_channel.h"
#include "dictation/key_tap.h"
#include "dictation/parent_watch.h"

namespace quorvel::Scribe {
namespace {

/// What the host is told while the key watch cannot start: each kind once, a
/// permission the user can grant apart from a cause none can mend.
struct StartRefusal {
  bool permissionTold = false;
  bool unavailableTold = false;

  void tell(EventChannel& channel, const std::optional<platform::Unavailable>& why) {
    if (why) {
      if (std::exchange(unavailableTold, true)) return;
      channel.send("keys_unavailable", {{"reason", why->reason}, {"message", why->message}});
      return;
    }
    if (std::exchange(permissionTold, true)) return;
    channel.send("permission_missing", {{"permission", "accessibility"}});
  }
};

}  // namespace

int run(platform::Platform& p, const Environment& env) {
  p.accessibility.setMessagingTimeout(0.25f);
  // Owned here for the life of the process; the reader thread and the timers
  // use them until it exits.
  auto channel = std::make_shared<EventChannel>(p);
  auto tap = std::make_shared<KeyTap>(p, *channel);
  std::vector<std::string> problems;
  PasteChordRules rules = PasteChordRules::fromEnvironment(env, problems);
  for (const std::string& problem : problems) channel->log(problem);
  auto reader = std::make_shared<CommandReader>(p, *channel, *tap, std::move(rules));

  // The desktop's consent, kept by the host and handed back at the next start.
  p.keyboard.onConsentToken([channel](const std::string& token) { channel->send("restore_token", {{"token", token}}); });

  if (!tap->installTap()) {
    auto refusal = std::make_shared<StartRefusal>();
    refusal->tell(*channel, tap->unavailable());
    auto retry = std::make_shared<platform::RunLoop::TimerId>(0);
    *retry = p.runLoop.addRepeatingTimer(1.0, [&p, tap, retry, refusal, channel] {
      if (tap->installTap()) {
        p.runLoop.cancelTimer(*retry);
      } else {
        refusal->tell(*channel, tap->unavailable());
      }
    });
  }

  platform::Pid startParent = p.process.parentProcessId();
  std::optional<platform::Pid> announcedParent;
  if (auto found = env.find("TARVO_PARENT_PID"); found != env.end()) announcedParent = parseParentPid(found->second);
  p.runLoop.addRepeatingTimer(0.5, [&p, channel, startParent, announcedParent] {
    bool announcedGone = announcedParent && p.process.probe(*announcedParent) == platform::ProcessProbe::NoSuchProcess;
    bool startGone = p.process.parentProcessId() != startParent;
    if (announcedGone || startGone) channel->exitCleanly();
  });

  // A termination signal, or a lost X server, ends the helper as end of input
  // does: every queued event written, status 0.
  p.process.onTerminationRequest([channel] { channel->exitCleanly(); });

  p.runLoop.detachThread([reader] { reader->readCommands(); });
  p.runLoop.run();
  channel->exitCleanly();
  return 0;
}

}  // namespace quorvel::Scribe
