#include "meeting/meet_window.h"

#include "meeting/app_hints.h"
#include "meeting/hinted_applications.h"
#include "text/unicode_text.h"

namespace quorvel {

bool MeetWindowFinder::isMeetingWindow(const Element& window) const {
  std::string title = access_.axStr(window, Attribute::Title);
  if (text::sameText(title, identity_.targetTitle)) return true;
  if (text::containsEntry(title, identity_.fallbackToken)) return true;
  return text::containsEntry(access_.windowUrl(window), identity_.fallbackToken);
}

Element MeetWindowFinder::findTargetWindow() {
  if (cachedTargetWindow) {
    if (!access_.axStr(cachedTargetWindow, Attribute::Role).empty()) return cachedTargetWindow;
    cachedTargetWindow = {};
  }
  cachedTargetWindow = findInHintedApplications(
      access_, workspace_, enhanced_, vocabulary_.webHostHints, [this](const HintedApplication& application) {
        for (const Element& window : application.windows) {
          if (!isMeetingWindow(window)) continue;
          observed_.observedPid = application.pid;
          observed_.observedApp = application.element;
          return window;
        }
        return Element{};
      });
  return cachedTargetWindow;
}

Element findCaptionFallbackWindow(const ElementAccess& access, platform::Workspace& workspace,
                                  const Vocabulary& vocabulary, const std::string& fallbackToken,
                                  const Element& excluded) {
  if (fallbackToken.empty()) return {};
  auto& ax = access.platform();
  for (const auto& application : workspace.runningApplications()) {
    if (!matchesHint(application, vocabulary.webHostHints)) continue;
    Element app = ax.applicationElement(application.processIdentifier);
    for (const Element& window : access.axElements(app, Attribute::Windows)) {
      if (!text::containsEntry(access.axStr(window, Attribute::Title), fallbackToken)) continue;
      if (excluded && window == excluded) continue;
      return window;
    }
  }
  return {};
}

}  // namespace quorvel
