#pragma once

#include "observer/observer_session.h"

namespace quorvel {

/// One complete look at the meeting: parent check, window, captions,
/// microphone state and frame, and the counters that end the run.
void scanOnce(ObserverSession& session);

/// "RECT" and the window's frame, when it is readable.
void emitWindowRect(ObserverSession& session, const Element& window);
/// "MUTE" and "1", "0" or "?".
void emitMicState(ObserverSession& session, MicState state);

}  // namespace quorvel
