// The native backend on Linux: accessibility through AT-SPI2, GLib's main
// loop, POSIX process facilities.

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/atspi_workspace.h"
#include "platform/linux/fd_streams.h"
#include "platform/linux/glib_run_loop.h"
#include "platform/linux/posix_process.h"
#include "platform/linux/unavailable.h"
#include "platform/platform_factory.h"

namespace quorvel::platform {
namespace {

class LinuxPlatform : public PlatformInstance {
 public:
  LinuxPlatform()
      : accessibility([this](const std::string& hint) { streams.writeErr("quorvel: " + hint + "\n"); }),
        workspace(accessibility),
        platform_{accessibility, workspace, audio, input, input, input, process, runLoop, streams, "linux"} {}

  Platform& platform() override { return platform_; }

  std::string unsupportedMode(std::string_view mode) override {
    if (mode == "mic") return "the microphone monitor has no Linux sound-server backend yet";
    if (mode == "--scribe") return "the dictation helper has no Linux keyboard backend yet";
    return {};
  }

 private:
  linuxdesktop::FdStreams streams;
  linuxdesktop::GlibRunLoop runLoop;
  linuxdesktop::PosixProcess process;
  linuxdesktop::AtspiAccessibility accessibility;
  linuxdesktop::AtspiWorkspace workspace;
  linuxdesktop::UnavailableAudio audio;
  linuxdesktop::UnavailableInput input;
  Platform platform_;
};

}  // namespace

std::unique_ptr<PlatformInstance> createNativePlatform(const Environment&, std::string&) {
  return std::make_unique<LinuxPlatform>();
}

}  // namespace quorvel::platform
