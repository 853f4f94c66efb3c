#include "platform/linux/compositor_windows.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/kwin_scripting.h"
#include "platform/linux/sway_ipc.h"

namespace quorvel::platform::linuxdesktop {

CompositorWindows::CompositorWindows(AskWindows ask, std::chrono::milliseconds freshFor,
                                     std::function<Clock::time_point()> now)
    : ask_(std::move(ask)), freshFor_(freshFor), now_(std::move(now)) {}

std::optional<ScreenRect> CompositorWindows::frameOf(int pid, std::string_view title) {
  Clock::time_point now = now_();
  bool asked = askedAt_ != Clock::time_point{};
  bool due = !asked || now - askedAt_ >= (known_ ? Clock::duration(freshFor_) : Clock::duration(quietAfterFailure));
  if (due) {
    askedAt_ = now;
    std::optional<std::vector<CompositorWindow>> windows = ask_();
    known_ = windows.has_value();
    windows_ = known_ ? std::move(*windows) : std::vector<CompositorWindow>{};
  }
  if (!known_) return std::nullopt;
  return pickWindowFrame(windows_, pid, title);
}

std::unique_ptr<CompositorWindows> compositorWindowsOfSession() {
  auto now = [] { return CompositorWindows::Clock::now(); };
  const char* socket = std::getenv("SWAYSOCK");
  if (!socket || !*socket) socket = std::getenv("I3SOCK");
  if (socket && *socket) {
    return std::make_unique<CompositorWindows>(
        [path = std::string(socket)]() -> std::optional<std::vector<CompositorWindow>> {
          std::optional<nlohmann::json> tree = askSwayTree(path, CompositorWindows::askTimeout);
          if (!tree) return std::nullopt;
          return windowsOfTree(*tree);
        },
        CompositorWindows::swayFreshFor, now);
  }
  std::shared_ptr<KWinScripting> kwin = KWinScripting::ofSession(CompositorWindows::askTimeout);
  if (!kwin) return nullptr;
  return std::make_unique<CompositorWindows>(
      [kwin] { return kwin->askWindows(CompositorWindows::askTimeout); }, CompositorWindows::kwinFreshFor, now);
}

}  // namespace quorvel::platform::linuxdesktop
