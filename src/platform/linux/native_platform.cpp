// The native backend on Linux: accessibility through AT-SPI2, capture
// streams from the sound server (libpulse), GLib's main loop, POSIX process
// facilities.

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/atspi_workspace.h"
#include "platform/linux/fd_streams.h"
#include "platform/linux/glib_run_loop.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/pulse_audio.h"
#include "platform/linux/posix_process.h"
#include "platform/linux/unavailable.h"
#include "platform/platform_factory.h"

namespace quorvel::platform {
namespace {

class LinuxPlatform : public PlatformInstance {
 public:
  explicit LinuxPlatform(std::string asoundRoot)
      : accessibility([this](const std::string& hint) { streams.writeErr("quorvel: " + hint + "\n"); }),
        desktop(accessibility),
        audio(std::move(asoundRoot)),
        workspace(desktop, audio),
        platform_{accessibility, workspace, audio, input, input, input, process, runLoop, streams, "linux"} {}

  Platform& platform() override { return platform_; }

  std::string unsupportedMode(std::string_view mode) override {
    if (mode == "--scribe") return "the dictation helper has no Linux keyboard backend yet";
    return {};
  }

 private:
  linuxdesktop::FdStreams streams;
  linuxdesktop::GlibRunLoop runLoop;
  linuxdesktop::PosixProcess process;
  linuxdesktop::AtspiAccessibility accessibility;
  linuxdesktop::AtspiWorkspace desktop;
  linuxdesktop::PulseAudioObjects audio;
  linuxdesktop::LinuxWorkspace workspace;
  linuxdesktop::UnavailableInput input;
  Platform platform_;
};

}  // namespace

std::unique_ptr<PlatformInstance> createNativePlatform(const Environment& env, std::string&) {
  // Tests point the kernel's sound status at a folder of their own.
  auto asound = env.find("QUORVEL_ASOUND_DIR");
  return std::make_unique<LinuxPlatform>(asound != env.end() && !asound->second.empty() ? asound->second
                                                                                          : "/proc/asound");
}

}  // namespace quorvel::platform
