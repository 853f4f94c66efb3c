#pragma once

#include <functional>
#include <string>
#include <vector>

#include "accessibility/element_access.h"
#include "accessibility/enhanced_accessibility.h"
#include "platform/workspace.h"

namespace quorvel {

/// What a meeting window is searched in: a running application whose name
/// carries one of the hints, its accessibility switched on, and the windows
/// it answered with.
struct HintedApplication {
  const platform::RunningApplication& running;
  platform::Pid pid = 0;
  Element element;
  const std::vector<Element>& windows;
};

/// The first window `search` picks among the hinted applications, in the
/// workspace's order (none when it picks none). Applications whose windows
/// cannot be read are passed over.
Element findInHintedApplications(const ElementAccess& access, platform::Workspace& workspace,
                                 EnhancedAccessibility& enhanced, const std::vector<std::string>& hints,
                                 const std::function<Element(const HintedApplication&)>& search);

}  // namespace quorvel
