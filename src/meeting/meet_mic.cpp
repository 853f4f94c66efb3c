#include "meeting/meet_mic.h"

namespace quorvel {

MicState MeetMicTracker::stateFromLabel(const std::string& label) const {
  // The muted names are tried first: a label in both lists says muted.
  if (matchesMicLabel(label, vocabulary_.meetMicMutedNames)) return true;
  if (matchesMicLabel(label, vocabulary_.meetMicUnmutedNames)) return false;
  return std::nullopt;
}

bool MeetMicTracker::noteMeetMicButton(const Element& element) {
  if (meetMicResolved) return false;
  if (access_.axRoleId(element).find("Button") == std::string::npos) return false;
  std::string label = access_.axText(element);
  if (label.empty()) return false;
  MicState says = stateFromLabel(label);
  if (!says) return false;
  if (!meetMicMuted) {
    meetMicMuted = says;
    meetMicCandidate = element;
    return true;
  }
  if (*says == *meetMicMuted) return true;
  meetMicMuted.reset();
  meetMicCandidate = {};
  meetMicResolved = true;
  output_.emitErrOnce("meet mic conflict", "mic buttons disagree — reporting unknown");
  return true;
}

bool MeetMicTracker::beginPass() {
  meetMicMuted.reset();
  meetMicResolved = false;
  meetMicCandidate = {};
  if (meetMicButton) {
    MicState says = stateFromLabel(access_.axText(meetMicButton));
    if (says) {
      meetMicMuted = says;
      meetMicResolved = true;
    } else {
      meetMicButton = {};
    }
  }
  return meetMicResolved;
}

void MeetMicTracker::closeAfterMeetingWindow() {
  if (meetMicMuted) meetMicResolved = true;
}

void MeetMicTracker::endPass() {
  if (meetMicMuted && meetMicCandidate) meetMicButton = meetMicCandidate;
}

}  // namespace quorvel
