#include "observer/observer_session.h"

#include "observer/tunables.h"

namespace quorvel {

ObserverSession::ObserverSession(platform::Platform& platform, const Vocabulary& vocabulary,
                                 ObserverSettings settings, LineOutput& output)
    : platform(platform),
      vocabulary(vocabulary),
      settings(std::move(settings)),
      output(output),
      access(platform.accessibility),
      search(access, tunables::MAX_DEPTH),
      captions(output, tunables::SEEN_CAP),
      enhanced(access),
      meetWindows(access, platform.workspace, vocabulary, this->settings.identity, enhanced, observed),
      meetMic(access, vocabulary, output),
      meetCaptions(access, vocabulary, output, captions, meetMic),
      teamsWindows(access, search, platform.workspace, vocabulary, output, enhanced, observed),
      teamsCaptions(access, vocabulary, output, captions),
      teamsMic(access, search, vocabulary, output),
      changes(platform.accessibility, platform.runLoop, output, observed) {
  platform.accessibility.watchTokens({vocabulary.captionLineAnchor, vocabulary.tileNameAnchor,
                                      vocabulary.meetSpeakingAnchor, vocabulary.captionBodyAnchor,
                                      vocabulary.callControlsAnchor, vocabulary.teamsMicAnchor,
                                      vocabulary.teamsMicLiveIconClass});
}

void ObserverSession::requestEnd() {
  if (endRequested_.exchange(true)) return;
  // A pass waiting on a frozen application must not hold the end up.
  platform.accessibility.abandonReads();
  platform.runLoop.post([this] { cleanupAndExit(); });
}

void ObserverSession::endObserver(bool gone) {
  if (ended_) return;
  ended_ = true;
  if (gone) output.emit({"GONE"});
  enhanced.revertAccessibilityState();
  platform.process.exit(0);
}

}  // namespace quorvel
