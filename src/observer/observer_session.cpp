#include "observer/observer_session.h"

#include "common/tunables.h"

namespace quorvel {

ObserverSession::ObserverSession(platform::Platform& platform, const Vocabulary& vocabulary,
                                 ObserverSettings settings, LineOutput& output)
    : MeetingReaders(platform, vocabulary, settings.identity, output),
      settings(std::move(settings)),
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
  // Nor may a peer that keeps the main thread inside a library: what was
  // switched on is put back from here, and the process ends all the same.
  if (!platform.accessibility.mayHoldTheMainThread()) return;
  endingDeadline_.arm(platform.runLoop, tunables::ENDING_GRACE, [this] {
    platform.accessibility.restoreSettingsNow();
    platform.process.exit(0);
  });
}

void ObserverSession::endObserver(bool gone) {
  if (ended_) return;
  ended_ = true;
  endingDeadline_.met();
  if (gone) output.emit({"GONE"});
  enhanced.revertAccessibilityState();
  platform.process.exit(0);
}

}  // namespace quorvel
