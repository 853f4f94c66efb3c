#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/pid.h"
#include "platform/run_loop.h"
#include "platform/workspace.h"

namespace quorvel::platform::linuxdesktop {

/// The desktop's accessibility interface, and the applications it lists.
/// AT-SPI2 where the build has it.
class DesktopAccessibility {
 public:
  virtual ~DesktopAccessibility() = default;
  virtual Accessibility& accessibility() = 0;
  /// The running applications as the accessibility desktop lists them (the
  /// frontmost one and activation are the window system's).
  virtual Workspace& applications() = 0;
  /// Where the session-wide focus lives: the process of the active window.
  virtual void setFrontmostPid(std::function<std::optional<Pid>()> frontmostPid) = 0;
  /// The process whose window the toolkits mark active, for window systems
  /// that do not tell (Wayland).
  virtual std::optional<Pid> activeWindowPid() = 0;
  /// The titles of a process's top-level windows, the active one first.
  virtual std::vector<std::string> windowTitles(Pid pid) = 0;
};

/// `say` takes lines for people; `mirror`: serve watched applications from a
/// mirror of their trees.
std::unique_ptr<DesktopAccessibility> createDesktopAccessibility(RunLoop& loop,
                                                                 std::function<void(const std::string&)> say,
                                                                 bool mirror);

}  // namespace quorvel::platform::linuxdesktop
