// The native backend on Linux: accessibility (AT-SPI2), capture streams from
// the sound server (libpulse), keyboard, clipboard and windows (X11), GLib's
// main loop, POSIX process facilities. Each of the three desktop parts is
// whatever the build found: the real one, or one that says what is missing.

#include "platform/linux/desktop_accessibility.h"
#include "platform/linux/fd_streams.h"
#include "platform/linux/glib_run_loop.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/posix_process.h"
#include "platform/linux/pulse_audio.h"
#include "platform/linux/session_kind.h"
#include "platform/linux/window_system.h"
#include "platform/native_platform.h"

#include <string_view>

namespace quorvel::platform {
namespace {

class LinuxPlatform : public PlatformInstance {
 public:
  LinuxPlatform(std::string asoundRoot, bool mirror, linuxdesktop::PortalSettings portals)
      : desktop_(linuxdesktop::createDesktopAccessibility(
            runLoop_, [this](const std::string& hint) { say(hint); }, mirror)),
        audio_(std::move(asoundRoot)),
        windows_(linuxdesktop::withWayland(
            linuxdesktop::createWindowSystem(
                runLoop_, [this](const std::string& message) { say(message); },
                // A lost X server ends the run the orderly way, as a termination signal does.
                [this] {
                  say("lost the connection to the X server; ending");
                  process_.terminate();
                }),
            runLoop_, [this](const std::string& message) { say(message); }, [this] { process_.terminate(); },
            linuxdesktop::ToolkitWindows{[this] { return desktop_->activeWindowPid(); },
                                         [this](Pid pid) { return desktop_->windowTitles(pid); }},
            std::move(portals))),
        workspace_(desktop_->applications(), audio_, *windows_),
        platform_{desktop_->accessibility(), workspace_, audio_,   windows_->keyboard(), windows_->keyboardLayout(),
                  windows_->clipboard(),     process_,   runLoop_, streams_,
                  // Hosts learn that keys are seen but cannot be removed.
                  linuxdesktop::isWaylandSession() ? "linux-wayland" : "linux"} {
    desktop_->setFrontmostPid([this] { return windows_->activePid(); });
  }

  Platform& platform() override { return platform_; }

  void starting(std::string_view mode) override {
    if (mode == "record") prefix_ = "quorvel-record: ";
    if (mode != "--scribe") return;
    prefix_ = "scribe: ";
    if (std::string missing = windows_->missing(); !missing.empty()) say(missing);
    windows_->prepareForDictation();
  }

 private:
  void say(const std::string& line) { streams_.writeErr(prefix_ + line + "\n"); }

  std::string prefix_ = "quorvel: ";
  linuxdesktop::FdStreams streams_;
  linuxdesktop::GlibRunLoop runLoop_;
  linuxdesktop::PosixProcess process_;
  std::unique_ptr<linuxdesktop::DesktopAccessibility> desktop_;
  linuxdesktop::PulseAudioObjects audio_;
  std::unique_ptr<linuxdesktop::WindowSystem> windows_;
  linuxdesktop::LinuxWorkspace workspace_;
  Platform platform_;
};

}  // namespace

std::unique_ptr<PlatformInstance> createNativePlatform(const Environment& env, std::string&) {
  // Tests point the kernel's sound status at a folder of their own.
  auto asound = env.find("QUORVEL_ASOUND_DIR");
  // The mirror of a watched application's tree is on unless asked otherwise
  // (for comparisons, and as a way out should an application misreport).
  auto mirror = env.find("QUORVEL_ATSPI_MIRROR");
  // What the desktop's portals are told: the host's application id and the
  // consent a previous run handed it.
  auto valueOf = [&env](std::string_view name) {
    auto found = env.find(name);
    return found == env.end() ? std::string() : found->second;
  };
  return std::make_unique<LinuxPlatform>(
      asound != env.end() && !asound->second.empty() ? asound->second : "/proc/asound",
      mirror == env.end() || mirror->second != "0",
      linuxdesktop::PortalSettings{valueOf("QUORVEL_APP_ID"), valueOf("QUORVEL_RESTORE_TOKEN")});
}

}  // namespace quorvel::platform
