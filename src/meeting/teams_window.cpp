#include "meeting/teams_window.h"

#include "meeting/app_hints.h"
#include "meeting/hinted_applications.h"
#include "text/unicode_text.h"

namespace quorvel {

Element TeamsWindowFinder::findTeamsMeetingWindow() {
  return findInHintedApplications(
      access_, workspace_, enhanced_, vocabulary_.teamsAppHints, [this](const HintedApplication& application) {
        // An application without windows has nothing to report on.
        const std::vector<Element>& windows = application.windows;
        if (windows.empty()) return Element{};
        std::vector<Element> candidates;
        for (const Element& window : windows) {
          if (search_.findByIdentifier(window, 0, vocabulary_.callControlsAnchor)) candidates.push_back(window);
        }
        std::string windowCount = std::to_string(windows.size());
        if (candidates.empty()) {
          std::string titles;
          for (std::size_t i = 0; i < windows.size(); ++i) {
            if (i > 0) titles += '|';
            titles += access_.axStr(windows[i], Attribute::Title);
          }
          output_.emitErrOnce("teams call window not found", "anchor=" + vocabulary_.callControlsAnchor +
                                                                 " windows=" + windowCount + " titles=" + titles);
          return Element{};
        }
        Element chosen = candidates.front();
        for (const Element& candidate : candidates) {
          if (text::sameText(access_.axStr(candidate, Attribute::Subrole), vocabulary_.teamsCompactSubrole)) {
            chosen = candidate;
            break;
          }
        }
        observed_.observedPid = application.pid;
        observed_.observedApp = application.element;
        output_.emitInfoOnce("teams call window", "title=" + access_.axStr(chosen, Attribute::Title) +
                                                      " subrole=" + access_.axStr(chosen, Attribute::Subrole) +
                                                      " windows=" + windowCount +
                                                      " candidates=" + std::to_string(candidates.size()));
        return chosen;
      });
}

bool TeamsWindowFinder::teamsAppHasWindow() {
  auto& ax = access_.platform();
  for (const auto& application : workspace_.runningApplications()) {
    if (!matchesHint(application, vocabulary_.teamsAppHints)) continue;
    auto windows = access_.axElementList(ax.applicationElement(application.processIdentifier), Attribute::Windows);
    if (windows && !windows->empty()) return true;
  }
  return false;
}

}  // namespace quorvel
