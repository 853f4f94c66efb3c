#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel::platform::linuxdesktop {

/// A rectangle on the screen, in the compositor's layout coordinates.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

/// One application window as sway (or i3) lists it.
struct CompositorWindow {
  int pid = 0;
  std::string title;
  ScreenRect frame;
};

/// The windows with a process in a GET_TREE answer: tiled and floating, on
/// every output and workspace. A tree nested deeper than any real layout is
/// cut there, not followed.
std::vector<CompositorWindow> windowsOfTree(const nlohmann::json& tree);

/// The frame of the window of `pid` titled `title`: the one whose title is
/// `title`, or `title` followed by a dash and the browser's name; else the
/// process's only window; else none (a guess could name another window).
std::optional<ScreenRect> pickWindowFrame(const std::vector<CompositorWindow>& windows, int pid,
                                          std::string_view title);

}  // namespace quorvel::platform::linuxdesktop
