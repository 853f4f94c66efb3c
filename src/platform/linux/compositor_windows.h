#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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
  using AskTree = std::function<std::optional<nlohmann::json>()>;

  CompositorWindows(AskTree askTree, std::function<Clock::time_point()> now);

  /// The frame of the window of `pid` titled `title`, or nothing when the
  /// compositor does not tell it.
  std::optional<ScreenRect> frameOf(int pid, std::string_view title);

  static constexpr std::chrono::milliseconds freshFor{100};
  static constexpr std::chrono::seconds quietAfterFailure{2};
  /// The longest wait for one answer.
  static constexpr std::chrono::milliseconds askTimeout{250};

 private:
  AskTree askTree_;
  std::function<Clock::time_point()> now_;
  std::vector<CompositorWindow> windows_;
  bool known_ = false;
  Clock::time_point askedAt_{};
};

/// The compositor of this Wayland session where it tells where windows are
/// (sway and i3, through the socket named by SWAYSOCK or I3SOCK); null elsewhere.
std::unique_ptr<CompositorWindows> compositorWindowsOfSession();

}  // namespace quorvel::platform::linuxdesktop
