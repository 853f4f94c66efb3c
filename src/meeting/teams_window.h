#pragma once

#include "accessibility/element_access.h"
#include "accessibility/enhanced_accessibility.h"
#include "accessibility/tree_search.h"
#include "meeting/observed_application.h"
#include "common/line_output.h"
#include "common/vocabulary.h"
#include "platform/workspace.h"

namespace quorvel {

/// Finds the Teams window that holds a call, by its hang-up button; searched
/// afresh on every pass.
class TeamsWindowFinder {
 public:
  TeamsWindowFinder(const ElementAccess& access, const TreeSearch& search, platform::Workspace& workspace,
                    const Vocabulary& vocabulary, LineOutput& output, EnhancedAccessibility& enhanced,
                    ObservedApplication& observed)
      : access_(access),
        search_(search),
        workspace_(workspace),
        vocabulary_(vocabulary),
        output_(output),
        enhanced_(enhanced),
        observed_(observed) {}

  /// The call window (the compact call view preferred), or absent.
  Element findTeamsMeetingWindow();
  /// Whether any Teams application still shows any window at all.
  bool teamsAppHasWindow();

 private:
  const ElementAccess& access_;
  const TreeSearch& search_;
  platform::Workspace& workspace_;
  const Vocabulary& vocabulary_;
  LineOutput& output_;
  EnhancedAccessibility& enhanced_;
  ObservedApplication& observed_;
};

}  // namespace quorvel
