#include "meeting/teams_mic.h"

#include "text/unicode_text.h"

namespace quorvel {

MicState TeamsMicProbe::probeTeamsMicState(const Element& window) {
  if (teamsMicWindow && !(teamsMicWindow == window)) teamsMicButton = {};
  if (teamsMicButton &&
      !text::sameText(access_.axStr(teamsMicButton, Attribute::Identifier), vocabulary_.teamsMicAnchor)) {
    teamsMicButton = {};
  }
  if (!teamsMicButton) {
    teamsMicButton = search_.findByIdentifier(window, 0, vocabulary_.teamsMicAnchor);
    teamsMicWindow = window;
    if (!teamsMicButton) {
      output_.emitErrOnce("teams mic button not found", "anchor=" + vocabulary_.teamsMicAnchor +
                                                            " window=" + access_.axStr(window, Attribute::Title));
      return std::nullopt;
    }
  }
  std::string label = access_.axText(teamsMicButton);
  if (label.empty()) {
    output_.emitErrOnce("teams mic button unnamed", "window=" + access_.axStr(window, Attribute::Title));
    teamsMicButton = {};
    return std::nullopt;
  }
  if (matchesMicLabel(label, vocabulary_.teamsMicUnmutedNames)) return false;
  if (!matchesMicLabel(label, vocabulary_.teamsMicMutedNames)) {
    output_.emitErrOnce("teams mic label unmatched", label);
    return std::nullopt;
  }
  if (search_.subtreeHasClass(teamsMicButton, 0, vocabulary_.teamsMicLiveIconClass)) {
    output_.emitErrOnce("teams mic conflict", "name says muted but live icon present — failing open");
    return false;
  }
  return true;
}

}  // namespace quorvel
