// The native backend on Linux: accessibility through AT-SPI2, capture
// streams from the sound server (libpulse), keyboard, clipboard and windows
// through X11, GLib's main loop, POSIX process facilities.

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/atspi_workspace.h"
#include "platform/linux/fd_streams.h"
#include "platform/linux/glib_run_loop.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/pulse_audio.h"
#include "platform/linux/posix_process.h"
#include "platform/linux/main_thread_accessibility.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_keyboard.h"
#include "platform/platform_factory.h"

#include <cstdlib>
#include <string_view>

namespace quorvel::platform {
namespace {

class LinuxPlatform : public PlatformInstance {
 public:
  LinuxPlatform(std::string asoundRoot, bool mirror)
      : atspi([this](const std::string& hint) { say(hint); }, mirror),
        accessibility(atspi, runLoop),
        desktop(atspi),
        audio(std::move(asoundRoot)),
        workspace(desktop, audio, windows),
        keyboard(runLoop, [this](const std::string& message) { say(message); }),
        platform_{accessibility, workspace, audio, keyboard, keyboard, clipboard, process, runLoop, streams, "linux"} {
    atspi.setFrontmostPid([this] { return windows.activePid(); });
    // A lost X server ends the run the orderly way, as a termination signal does.
    linuxdesktop::setConnectionLostHandler([this] {
      say("lost the connection to the X server; ending");
      process.terminate();
    });
  }

  Platform& platform() override { return platform_; }

  void starting(std::string_view mode) override {
    if (mode != "--scribe") return;
    prefix_ = "scribe: ";
    const char* display = std::getenv("DISPLAY");
    if (!linuxdesktop::isWaylandSession() && (!display || !*display)) {
      say("no X display: DISPLAY is not set, and watching keys, pasting and the clipboard need an X server");
    }
  }


 private:
  void say(const std::string& line) { streams.writeErr(prefix_ + line + "\n"); }

  std::string prefix_ = "quorvel: ";
  linuxdesktop::FdStreams streams;
  linuxdesktop::GlibRunLoop runLoop;
  linuxdesktop::PosixProcess process;
  linuxdesktop::AtspiAccessibility atspi;
  linuxdesktop::MainThreadAccessibility accessibility;
  linuxdesktop::AtspiWorkspace desktop;
  linuxdesktop::PulseAudioObjects audio;
  linuxdesktop::X11Desktop windows;
  linuxdesktop::LinuxWorkspace workspace;
  linuxdesktop::X11Keyboard keyboard;
  linuxdesktop::X11Clipboard clipboard;
  Platform platform_;
};

}  // namespace

std::unique_ptr<PlatformInstance> createNativePlatform(const Environment& env, std::string&) {
  // Tests point the kernel's sound status at a folder of their own.
  auto asound = env.find("QUORVEL_ASOUND_DIR");
  // The mirror of a watched application's tree is on unless asked otherwise
  // (for comparisons, and as a way out should an application misreport).
  auto mirror = env.find("QUORVEL_ATSPI_MIRROR");
  return std::make_unique<LinuxPlatform>(
      asound != env.end() && !asound->second.empty() ? asound->second : "/proc/asound",
      mirror == env.end() || mirror->second != "0");
}

}  // namespace quorvel::platform
