#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "accessibility/element_access.h"
#include "accessibility/enhanced_accessibility.h"
#include "accessibility/tree_search.h"
#include "meeting/observed_application.h"
#include "common/line_output.h"
#include "common/vocabulary.h"
#include "platform/workspace.h"

namespace quorvel {

/// Finds the Teams window that holds a call, by its hang-up button; searched
/// afresh on every pass, in the Teams applications and the browsers where
/// Teams pages are looked for (`teamsWebHostHints`).
class TeamsWindowFinder {
 public:
  TeamsWindowFinder(const ElementAccess& access, const TreeSearch& search, platform::Workspace& workspace,
                    const Vocabulary& vocabulary, LineOutput& output, EnhancedAccessibility& enhanced,
                    ObservedApplication& observed);

  /// The call window (the compact call view preferred), or absent.
  Element findTeamsMeetingWindow();
  /// Whether any Teams application still shows any window at all, or a
  /// browser a window that shows Teams.
  bool teamsAppHasWindow();

 private:
  bool holdsCallControls(const Element& window);
  bool showsTeamsPage(const Element& window) const;
  static constexpr std::size_t maxRemembered = 64;

  const ElementAccess& access_;
  const TreeSearch& search_;
  platform::Workspace& workspace_;
  const Vocabulary& vocabulary_;
  LineOutput& output_;
  EnhancedAccessibility& enhanced_;
  ObservedApplication& observed_;
  TextList searchedHints_;  // the Teams applications', then the browsers'
  // Windows searched without finding the call controls, by the stamp of
  // their subtree then.
  std::unordered_map<Element, std::uint64_t, platform::ElementHash> searchedInVain_;
};

}  // namespace quorvel
