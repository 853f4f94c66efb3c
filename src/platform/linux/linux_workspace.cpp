#include "platform/linux/linux_workspace.h"

#include <fstream>
#include <string>

namespace quorvel::platform::linuxdesktop {
namespace {

/// The kernel's short name of a process, for windows of programs that are
/// not on the accessibility desktop; no value once the process is gone.
std::optional<std::string> commandName(Pid pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!comm || !std::getline(comm, name) || name.empty()) return std::nullopt;
  return name;
}

}  // namespace

bool isDesktopPortal(std::string_view commandName) {
  // xdg-desktop-portal-gnome, -kde, -gtk, -wlr, ... and the portal itself.
  return commandName.rfind("xdg-desktop-por", 0) == 0;  // comm keeps 15 bytes
}

std::optional<RunningApplication> LinuxWorkspace::applicationWithPid(Pid pid) {
  if (auto known = sound_.applicationWithPid(pid)) return known;
  return desktop_.applicationWithPid(pid);
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() {
  std::optional<Pid> pid = windows_.activePid();
  if (!pid) return std::nullopt;
  // The desktop's own consent dialog (remote desktop, shortcuts) is no
  // application of the user's: nothing of theirs is in front while it is.
  std::optional<std::string> command = commandName(*pid);
  if (command && isDesktopPortal(*command)) return std::nullopt;
  std::optional<RunningApplication> application = desktop_.applicationWithPid(*pid);
  if (!application) {
    if (!command) return std::nullopt;
    application = RunningApplication{};
    application->processIdentifier = *pid;
    application->localizedName = command;
  }
  // What names a program on Linux as a bundle identifier does on macOS.
  if (!application->bundleIdentifier) application->bundleIdentifier = windows_.activeWindowClass();
  return application;
}

}  // namespace quorvel::platform::linuxdesktop
