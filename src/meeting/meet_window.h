#pragma once

#include <string>

#include "accessibility/element_access.h"
#include "accessibility/enhanced_accessibility.h"
#include "meeting/observed_application.h"
#include "common/vocabulary.h"
#include "platform/workspace.h"

namespace quorvel {

/// What identifies the meeting, from the command line.
struct MeetingIdentity {
  std::string targetTitle;
  std::string fallbackToken;
};

/// Finds the browser window that shows the meeting and keeps it while it
/// answers.
class MeetWindowFinder {
 public:
  MeetWindowFinder(const ElementAccess& access, platform::Workspace& workspace,
                   const Vocabulary& vocabulary, const MeetingIdentity& identity,
                   EnhancedAccessibility& enhanced, ObservedApplication& observed)
      : access_(access),
        workspace_(workspace),
        vocabulary_(vocabulary),
        identity_(identity),
        enhanced_(enhanced),
        observed_(observed) {}

  Element findTargetWindow();

 private:
  bool isMeetingWindow(const Element& window) const;

  const ElementAccess& access_;
  platform::Workspace& workspace_;
  const Vocabulary& vocabulary_;
  const MeetingIdentity& identity_;
  EnhancedAccessibility& enhanced_;
  ObservedApplication& observed_;
  Element cachedTargetWindow;
};

/// A second window of a web host whose title carries the token, other than
/// the excluded one; searched afresh every time.
Element findCaptionFallbackWindow(const ElementAccess& access, platform::Workspace& workspace,
                                  const Vocabulary& vocabulary, const std::string& fallbackToken,
                                  const Element& excluded);

}  // namespace quorvel
