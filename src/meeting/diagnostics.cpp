#include "meeting/diagnostics.h"

#include "meeting/app_hints.h"
#include "accessibility/walk_budget.h"
#include "common/tunables.h"

namespace quorvel {

int runList(MeetingReaders& s) {
  const ElementAccess& access = s.access;
  s.platform.accessibility.passStarted();
  for (const auto& application : s.platform.workspace.runningApplications()) {
    if (!matchesHint(application, s.vocabulary.browserAppHints)) continue;
    Element app = s.platform.accessibility.applicationElement(application.processIdentifier);
    auto windows = access.axElementList(app, Attribute::Windows);
    if (!windows) continue;
    for (const Element& window : *windows) {
      std::string document = access.windowUrl(window);
      if (document.empty()) continue;
      std::string frame = access.axRect(window);
      s.output.emit({"WINDOW", document, frame, access.axStr(window, Attribute::Title)});
    }
  }
  s.platform.process.exit(0);
  return 0;
}

namespace {

void dumpTree(MeetingReaders& s, const Element& element, int depth, WalkBudget& walk) {
  if (depth > tunables::DUMP_MAX_DEPTH || !walk.enter(element)) return;
  const ElementAccess& a = s.access;
  std::string address = a.axUrl(element);
  std::string depthText = std::to_string(depth);
  std::string roleDescription = a.axRole(element);
  std::string subrole = a.axStr(element, Attribute::Subrole);
  std::string classes = a.axClassList(element);
  std::string identifier = a.axStr(element, Attribute::Identifier);
  std::string text = a.axText(element);
  std::vector<std::string_view> fields = {"NODE", depthText, roleDescription, subrole, classes, identifier, text};
  std::string urlField = "url=" + address;
  if (!address.empty()) fields.push_back(urlField);
  s.output.emit(fields);
  for (const Element& child : a.axChildren(element)) dumpTree(s, child, depth + 1, walk);
}

}  // namespace

void dumpTree(MeetingReaders& s, const Element& element, int depth) {
  WalkBudget walk(tunables::MAX_WALK_ELEMENTS);
  dumpTree(s, element, depth, walk);
}

int runDump(MeetingReaders& s) {
  Element window = s.meetWindows.findTargetWindow();
  if (!window) {
    s.output.emit({"INFO", "window not found — is the meeting open and the title/token correct?"});
    s.platform.process.exit(1);
    return 1;
  }
  // The search has just switched on the web content of the applications it
  // looked into; give them time to build their trees.
  s.platform.runLoop.sleep(tunables::DUMP_SETTLE);
  s.platform.accessibility.passStarted();
  s.output.emit({"INFO", "dump start"});
  dumpTree(s, window, 0);
  s.output.emit({"INFO", "dump complete"});
  s.platform.process.exit(0);
  return 0;
}

}  // namespace quorvel
