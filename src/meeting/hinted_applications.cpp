#include "meeting/hinted_applications.h"

#include "meeting/app_hints.h"

namespace quorvel {

Element findInHintedApplications(const ElementAccess& access, platform::Workspace& workspace,
                                 EnhancedAccessibility& enhanced, const std::vector<std::string>& hints,
                                 const std::function<Element(const HintedApplication&)>& search) {
  for (const auto& application : workspace.runningApplications()) {
    if (!matchesHint(application, hints)) continue;
    platform::Pid pid = application.processIdentifier;
    Element app = access.platform().applicationElement(pid);
    enhanced.enableAccessibility(app, pid);
    auto windows = access.axElementList(app, Attribute::Windows);
    if (!windows) continue;
    if (Element found = search(HintedApplication{application, pid, app, *windows})) return found;
  }
  return {};
}

}  // namespace quorvel
