#include "meeting/teams_window.h"

#include "meeting/app_hints.h"
#include "meeting/hinted_applications.h"
#include "text/unicode_text.h"

namespace quorvel {
namespace {

// A browser's windows show whatever their tabs do: the ERR line names this
// many titles at most, each cut this short.
constexpr std::size_t maxListedTitles = 8;
constexpr std::size_t maxTitleGraphemes = 80;

std::string boundedTitles(const ElementAccess& access, const std::vector<Element>& windows, bool webHost) {
  std::string titles;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (webHost && i == maxListedTitles) return titles + "|…";
    if (i > 0) titles += '|';
    std::string title = access.axStr(windows[i], Attribute::Title);
    titles += webHost ? text::leadingGraphemes(title, maxTitleGraphemes) : title;
  }
  return titles;
}

}  // namespace

TeamsWindowFinder::TeamsWindowFinder(const ElementAccess& access, const TreeSearch& search,
                                     platform::Workspace& workspace, const Vocabulary& vocabulary, LineOutput& output,
                                     EnhancedAccessibility& enhanced, ObservedApplication& observed)
    : access_(access),
      search_(search),
      workspace_(workspace),
      vocabulary_(vocabulary),
      output_(output),
      enhanced_(enhanced),
      observed_(observed),
      searchedHints_(vocabulary.teamsAppHints) {
  searchedHints_.insert(searchedHints_.end(), vocabulary.teamsWebHostHints.begin(),
                        vocabulary.teamsWebHostHints.end());
}

bool TeamsWindowFinder::holdsCallControls(const Element& window) {
  // A window searched in vain is searched again only once something below it
  // changed: a browser without a call then costs a pass almost nothing.
  std::optional<std::uint64_t> stamp = access_.platform().subtreeStamp(window);
  auto known = searchedInVain_.find(window);
  if (stamp && known != searchedInVain_.end() && known->second == *stamp) return false;
  bool holds = static_cast<bool>(search_.findByIdentifier(window, 0, vocabulary_.callControlsAnchor));
  if (holds || !stamp) {
    if (known != searchedInVain_.end()) searchedInVain_.erase(known);
  } else {
    // Windows closed long ago go with the rest when there are too many.
    if (searchedInVain_.size() >= maxRemembered) searchedInVain_.clear();
    searchedInVain_.insert_or_assign(window, *stamp);
  }
  return holds;
}

Element TeamsWindowFinder::findTeamsMeetingWindow() {
  return findInHintedApplications(
      access_, workspace_, enhanced_, searchedHints_, [this](const HintedApplication& application) {
        // An application without windows has nothing to report on.
        const std::vector<Element>& windows = application.windows;
        if (windows.empty()) return Element{};
        bool webHost = !matchesHint(application.running, vocabulary_.teamsAppHints);
        access_.platform().walksEveryPass(application.pid);
        std::vector<Element> candidates;
        for (const Element& window : windows) {
          if (holdsCallControls(window)) candidates.push_back(window);
        }
        std::string windowCount = std::to_string(windows.size());
        if (candidates.empty()) {
          output_.emitErrOnce("teams call window not found", "anchor=" + vocabulary_.callControlsAnchor +
                                                                 " windows=" + windowCount +
                                                                 " titles=" + boundedTitles(access_, windows, webHost));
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

bool TeamsWindowFinder::showsTeamsPage(const Element& window) const {
  const TextList& hints = vocabulary_.teamsPageHints;
  auto carriesHint = [&hints](const std::string& text) {
    for (const std::string& hint : hints) {
      if (text::containsEntry(text, hint)) return true;
    }
    return false;
  };
  return carriesHint(access_.axStr(window, Attribute::Title)) || carriesHint(access_.windowUrl(window));
}

bool TeamsWindowFinder::teamsAppHasWindow() {
  auto& ax = access_.platform();
  for (const auto& application : workspace_.runningApplications()) {
    bool teamsApplication = matchesHint(application, vocabulary_.teamsAppHints);
    if (!teamsApplication && !matchesHint(application, vocabulary_.teamsWebHostHints)) continue;
    auto windows = access_.axElementList(ax.applicationElement(application.processIdentifier), Attribute::Windows);
    if (!windows || windows->empty()) continue;
    // Any window of Teams itself; of a browser, one that shows Teams (the
    // calendar or chat the tab went back to after the call).
    if (teamsApplication) return true;
    for (const Element& window : *windows) {
      if (showsTeamsPage(window)) return true;
    }
  }
  return false;
}

}  // namespace quorvel
