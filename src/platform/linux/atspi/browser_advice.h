#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/atspi/browser_processes.h"
#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// Tells people, once each, what keeps a browser's pages from the observer:
/// a browser running without being on the accessibility desktop (started
/// while accessibility was off), and one whose windows never show a
/// document. Also names the browsers that join the desktop once
/// accessibility is switched on (Firefox). Pure: what runs, what the desktop
/// lists and the clock are handed in.
class BrowserAdvice {
 public:
  /// An application as the desktop lists it.
  struct Listed {
    Pid pid;
    std::string busName;
    std::optional<std::string> name;
  };
  struct Sources {
    std::function<double()> now;                                  // seconds
    std::function<std::vector<BrowserProcess>(double now)> running;  // this session's browsers
    std::function<std::vector<Listed>()> listed;                  // the desktop's applications
    std::function<void(const std::string&)> hint;                 // one line for people; may be empty
  };
  explicit BrowserAdvice(Sources sources) : sources_(std::move(sources)) {}

  /// Once, a few seconds after the first look: browsers not on the desktop.
  void checkBrowsersOffTheBus();
  /// Browsers of this session not on the desktop that join it once
  /// accessibility is switched on, looked for at most once a second.
  const std::vector<BrowserProcess>& browsersThatJoinLater();
  /// A window of the application on `busName` was read for its document:
  /// `found` tells whether it had one. Told once when none ever does.
  void noteDocument(const std::string& busName, bool found);

  /// How long a browser may take to register, or to build its pages once
  /// switched on, before people are told.
  static constexpr double graceSeconds = 5.0;

 private:
  bool listed(Pid pid) const;

  Sources sources_;
  double firstChecked_ = -1;
  bool checked_ = false;
  std::set<Pid> told_;
  std::vector<BrowserProcess> joinLater_;
  double joinLaterCheckedAt_ = -1;
  struct DocumentWatch {
    double since = -1;  // first window read without a document
    bool seen = false;
    bool told = false;
  };
  std::map<std::string, DocumentWatch> documents_;  // by bus name
};

}  // namespace quorvel::platform::linuxdesktop
