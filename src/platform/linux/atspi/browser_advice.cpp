#include "platform/linux/atspi/browser_advice.h"

namespace quorvel::platform::linuxdesktop {

bool BrowserAdvice::listed(Pid pid) const {
  for (const Listed& application : sources_.listed()) {
    if (application.pid == pid) return true;
  }
  return false;
}

void BrowserAdvice::checkBrowsersOffTheBus() {
  double now = sources_.now();
  if (firstChecked_ < 0) firstChecked_ = now;
  // Once, after the observer has looked for a few seconds: a browser started
  // just now registers within two.
  if (now - firstChecked_ < graceSeconds || !sources_.hint || checked_) return;
  checked_ = true;
  for (const BrowserProcess& browser : sources_.running(now)) {
    if (listed(browser.pid) || !told_.insert(browser.pid).second) continue;
    std::string who = browser.name + " (process " + std::to_string(browser.pid) + ")";
    if (browser.joinsWhenSwitchedOn) {
      sources_.hint(who +
                    " has not joined the accessibility desktop although accessibility was switched on for it. Quit it "
                    "and start it again with GNOME_ACCESSIBILITY=1 in its environment");
      continue;
    }
    sources_.hint(who +
                  " is not on the accessibility desktop: it was started while accessibility was off. Quit it and start "
                  "it again after `gsettings set org.gnome.desktop.interface toolkit-accessibility true` (or with "
                  "ACCESSIBILITY_ENABLED=1 in its environment)");
  }
}

const std::vector<BrowserProcess>& BrowserAdvice::browsersThatJoinLater() {
  double now = sources_.now();
  if (joinLaterCheckedAt_ >= 0 && now - joinLaterCheckedAt_ < 1.0) return joinLater_;
  joinLaterCheckedAt_ = now;
  joinLater_.clear();
  for (BrowserProcess& browser : sources_.running(now)) {
    if (browser.joinsWhenSwitchedOn && !listed(browser.pid)) joinLater_.push_back(std::move(browser));
  }
  return joinLater_;
}

void BrowserAdvice::noteDocument(const std::string& busName, bool found) {
  DocumentWatch& watch = documents_[busName];
  if (found) watch.seen = true;
  if (watch.seen || watch.told) return;
  double now = sources_.now();
  if (watch.since < 0) watch.since = now;
  // A browser just switched on needs a moment to build its pages.
  if (now - watch.since < graceSeconds || !sources_.hint) return;
  watch.told = true;
  std::string name = "the browser";
  for (const Listed& application : sources_.listed()) {
    if (application.busName == busName && application.name) name = *application.name;
  }
  sources_.hint(name + " shows no web content in its windows: it was started while accessibility was off. Quit it and "
                "start it again after `gsettings set org.gnome.desktop.interface toolkit-accessibility true` (or with "
                "ACCESSIBILITY_ENABLED=1 in its environment)");
}

}  // namespace quorvel::platform::linuxdesktop
