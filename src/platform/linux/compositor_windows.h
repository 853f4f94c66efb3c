#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/linux/sway_tree.h"

namespace quorvel::platform::linuxdesktop {

/// Where the compositor shows each application window, for sessions where
/// applications cannot know it themselves (Wayland). Asks the compositor at
/// most once per `freshFor` (a pass reads one frame; `list` reads many in a
/// row) and, after a failed ask, not again for `quietAfterFailure`, so that a
/// frozen compositor costs one bounded wait now and then.
class CompositorWindows {
 public:
  using Clock = std::chrono::steady_clock;
  /// The compositor's window list, or nothing when it did not tell.
  using AskWindows = std::function<std::optional<std::vector<CompositorWindow>>()>;

  CompositorWindows(AskWindows ask, std::chrono::milliseconds freshFor, std::function<Clock::time_point()> now);

  /// The frame of the window of `pid` titled `title`, or nothing when the
  /// compositor does not tell it.
  std::optional<ScreenRect> frameOf(int pid, std::string_view title);

  /// sway answers from memory in well under a millisecond: every pass may ask.
  static constexpr std::chrono::milliseconds swayFreshFor{100};
  /// KWin starts a script engine for each ask (about 2 ms, 1.5 ms of it
  /// KWin's own time): four asks a second show a moved window soon and cost
  /// the compositor well under 1% of a core.
  static constexpr std::chrono::milliseconds kwinFreshFor{250};
  static constexpr std::chrono::seconds quietAfterFailure{2};
  /// The longest wait for one answer.
  static constexpr std::chrono::milliseconds askTimeout{250};

 private:
  AskWindows ask_;
  std::chrono::milliseconds freshFor_;
  std::function<Clock::time_point()> now_;
  std::vector<CompositorWindow> windows_;
  bool known_ = false;
  Clock::time_point askedAt_{};
};

/// The compositor of this Wayland session where it tells where windows are
/// (sway and i3, through the socket named by SWAYSOCK or I3SOCK; KWin,
/// through its scripting interface on the session bus); null elsewhere
/// (GNOME's mutter tells no other program).
std::unique_ptr<CompositorWindows> compositorWindowsOfSession();

}  // namespace quorvel::platform::linuxdesktop
