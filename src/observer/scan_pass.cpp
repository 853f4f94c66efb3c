#include "observer/scan_pass.h"

#include "common/tunables.h"

namespace quorvel {
namespace {

void meetBranch(ObserverSession& s) {
  ScanCounters& c = s.counters;
  Element meetWindow = s.meetWindows.findTargetWindow();
  Element fallbackWindow = findCaptionFallbackWindow(s.access, s.platform.workspace, s.vocabulary,
                                                     s.settings.identity.fallbackToken, meetWindow);

  bool fallbackPresent = static_cast<bool>(fallbackWindow);
  if (fallbackPresent != c.fallbackSeen) {
    c.fallbackSeen = fallbackPresent;
    s.output.emit({"INFO", fallbackPresent ? "caption fallback window found"
                                           : "caption fallback window gone"});
  }

  if (!meetWindow && !fallbackWindow) {
    if (c.everFoundMeetWindow) {
      if (++c.missCount >= tunables::MISS_LIMIT) s.endObserver(true);
    } else if (++c.meetLockOnMisses == tunables::LOCK_ON_WARN_SCANS) {
      s.output.emitErrOnce("meet window not found", "token=" + s.settings.identity.fallbackToken);
    }
    return;
  }
  c.everFoundMeetWindow = true;
  c.missCount = 0;

  const Element& framed = meetWindow ? meetWindow : fallbackWindow;
  bool early = s.meetMic.beginPass();
  if (early) {
    emitMicState(s, s.meetMic.state());
    emitWindowRect(s, framed);
  }
  if (meetWindow) {
    s.changes.ensureObserver();
    s.meetCaptions.readCaptions(meetWindow, 0);
  }
  s.meetMic.closeAfterMeetingWindow();
  if (fallbackWindow) s.meetCaptions.readCaptions(fallbackWindow, 0);
  s.meetMic.endPass();
  if (!early) {
    emitMicState(s, s.meetMic.state());
    emitWindowRect(s, framed);
  }
}

void teamsBranch(ObserverSession& s) {
  ScanCounters& c = s.counters;
  Element callWindow = s.teamsWindows.findTeamsMeetingWindow();
  if (callWindow) {
    c.missCount = 0;
    c.trackingTeams = true;
    s.changes.ensureObserver();
    s.teamsCaptions.readTeams(callWindow, 0, false);
    emitMicState(s, s.teamsMic.probeTeamsMicState(callWindow));
    emitWindowRect(s, callWindow);
    return;
  }
  // Before the first call nothing counts; while Teams shows any window the
  // call may come back.
  if (!c.trackingTeams || s.teamsWindows.teamsAppHasWindow()) return;
  if (++c.missCount >= tunables::MISS_LIMIT) s.endObserver(true);
}

}  // namespace

void emitWindowRect(ObserverSession& session, const Element& window) {
  if (!window) return;
  std::string frame = session.access.axRect(window);
  if (!frame.empty()) session.output.emit({"RECT", frame});
}

void emitMicState(ObserverSession& session, MicState state) {
  session.output.emit({"MUTE", micStateField(state)});
}

void scanOnce(ObserverSession& session) {
  // An ending waits for the running pass only; a pass asked for while one
  // runs (a timer served during a slow read) is dropped, not nested.
  if (session.ended() || session.endRequested() || session.passRunning) return;
  session.passRunning = true;
  struct PassEnd {
    bool& running;
    ~PassEnd() { running = false; }
  } passEnd{session.passRunning};
  session.platform.accessibility.passStarted();
  if (session.platform.process.parentProcessId() != session.settings.parentPid) {
    session.endObserver(false);
    return;
  }
  if (session.settings.isTeams) {
    teamsBranch(session);
  } else {
    meetBranch(session);
  }
  if (!session.ended() && !session.endRequested()) session.platform.accessibility.passEnded();
}

}  // namespace quorvel
