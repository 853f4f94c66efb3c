#include "platform/linux/sway_tree.h"

#include "platform/linux/window_titles.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// Outputs, workspaces and split containers nest a handful of levels.
constexpr int maxDepth = 64;

std::optional<int> wholeNumber(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  auto value = it->get<long long>();
  if (value < -1'000'000 || value > 1'000'000) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<ScreenRect> rectOf(const nlohmann::json& node) {
  auto it = node.find("rect");
  if (it == node.end() || !it->is_object()) return std::nullopt;
  auto x = wholeNumber(*it, "x"), y = wholeNumber(*it, "y");
  auto width = wholeNumber(*it, "width"), height = wholeNumber(*it, "height");
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return ScreenRect{*x, *y, *width, *height};
}

void collect(const nlohmann::json& node, int depth, std::vector<CompositorWindow>& out) {
  if (!node.is_object() || depth > maxDepth) return;
  auto pid = wholeNumber(node, "pid");
  auto rect = rectOf(node);
  if (pid && *pid > 0 && rect) {
    auto name = node.find("name");
    out.push_back({*pid, name != node.end() && name->is_string() ? name->get<std::string>() : std::string(), *rect});
  }
  for (const char* key : {"nodes", "floating_nodes"}) {
    auto children = node.find(key);
    if (children == node.end() || !children->is_array()) continue;
    for (const auto& child : *children) collect(child, depth + 1, out);
  }
}

}  // namespace

std::vector<CompositorWindow> windowsOfTree(const nlohmann::json& tree) {
  std::vector<CompositorWindow> windows;
  collect(tree, 0, windows);
  return windows;
}

std::optional<ScreenRect> pickWindowFrame(const std::vector<CompositorWindow>& windows, int pid,
                                          std::string_view title) {
  const CompositorWindow* exact = nullptr;
  const CompositorWindow* suffixed = nullptr;
  const CompositorWindow* only = nullptr;
  int ofProcess = 0, suffixedCount = 0, exactCount = 0;
  for (const CompositorWindow& window : windows) {
    if (window.pid != pid) continue;
    ++ofProcess;
    only = &window;
    if (window.title == title) {
      ++exactCount;
      exact = &window;
    } else if (titleMatches(window.title, title)) {
      ++suffixedCount;
      suffixed = &window;
    }
  }
  if (exactCount == 1) return exact->frame;
  if (exactCount == 0 && suffixedCount == 1) return suffixed->frame;
  if (ofProcess == 1) return only->frame;
  return std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
