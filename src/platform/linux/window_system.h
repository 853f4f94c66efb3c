#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "platform/linux/portal_settings.h"
#include "platform/pid.h"
#include "platform/run_loop.h"

namespace quorvel::platform::linuxdesktop {

/// The window system as the dictation helper and the workspace use it: keys,
/// the clipboard, the active window. X11 where the build has it.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual Keyboard& keyboard() = 0;
  virtual KeyboardLayout& keyboardLayout() = 0;
  virtual Clipboard& clipboard() = 0;
  /// The process owning the active window.
  virtual std::optional<Pid> activePid() = 0;
  /// The active window's class (X11) or application id (Wayland), which
  /// names the program whatever its title: "XTerm", "org.gnome.Console".
  virtual std::optional<std::string> activeWindowClass() { return std::nullopt; }
  /// Asks for the process's most recent window to come to the front.
  virtual bool activate(Pid pid) = 0;
  /// Why the dictation helper cannot work here, for one line to people;
  /// empty when nothing is known to be missing.
  virtual std::string missing() = 0;
  /// The dictation helper starts: ask now for what the user must agree to,
  /// so that the question comes before the first paste.
  virtual void prepareForDictation() {}
};

/// `say` takes lines for people; `lost` is called once when the window
/// system's server goes away.
std::unique_ptr<WindowSystem> createWindowSystem(RunLoop& loop, std::function<void(const std::string&)> say,
                                                 std::function<void()> lost);

/// In a Wayland session, `windows` with what the compositor offers in place
/// of its own parts (the clipboard, through data control, where the
/// compositor has it); `windows` itself elsewhere, or when the build has no
/// Wayland part. The compositor is reached on first use. `lost` is called
/// once when it goes away.
/// What the toolkits tell through accessibility: a Wayland client is not
/// told which window is in front, nor which process a listed window belongs to.
struct ToolkitWindows {
  /// The process whose window is marked active.
  std::function<std::optional<Pid>()> activePid;
  /// The titles of a process's windows, the active one first.
  std::function<std::vector<std::string>(Pid)> titles;
};
std::unique_ptr<WindowSystem> withWayland(std::unique_ptr<WindowSystem> windows, RunLoop& loop,
                                          std::function<void(const std::string&)> say, std::function<void()> lost,
                                          ToolkitWindows toolkits, PortalSettings portals);

}  // namespace quorvel::platform::linuxdesktop
