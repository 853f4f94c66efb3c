#include "platform/linux/compositor_windows.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/sway_ipc.h"

namespace quorvel::platform::linuxdesktop {

CompositorWindows::CompositorWindows(AskTree askTree, std::function<Clock::time_point()> now)
    : askTree_(std::move(askTree)), now_(std::move(now)) {}

std::optional<ScreenRect> CompositorWindows::frameOf(int pid, std::string_view title) {
  Clock::time_point now = now_();
  bool asked = askedAt_ != Clock::time_point{};
  bool due = !asked || now - askedAt_ >= (known_ ? Clock::duration(freshFor) : Clock::duration(quietAfterFailure));
  if (due) {
    askedAt_ = now;
    std::optional<nlohmann::json> tree = askTree_();
    known_ = tree.has_value();
    windows_ = known_ ? windowsOfTree(*tree) : std::vector<CompositorWindow>{};
  }
  if (!known_) return std::nullopt;
  return pickWindowFrame(windows_, pid, title);
}

std::unique_ptr<CompositorWindows> compositorWindowsOfSession() {
  const char* socket = std::getenv("SWAYSOCK");
  if (!socket || !*socket) socket = std::getenv("I3SOCK");
  if (!socket || !*socket) return nullptr;
  return std::make_unique<CompositorWindows>(
      [path = std::string(socket)] { return askSwayTree(path, CompositorWindows::askTimeout); },
      [] { return CompositorWindows::Clock::now(); });
}

}  // namespace quorvel::platform::linuxdesktop
