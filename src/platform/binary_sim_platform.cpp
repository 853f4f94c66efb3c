#include "platform/binary_sim_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "platform/linux/fd_streams.h"
#include "platform/linux/glib_run_loop.h"
#include "platform/linux/posix_process.h"
#include "platform/sim/desktop_loader.h"
#include "platform/sim/sim_platform.h"

#include "platform/sim/sim_paste.h"

namespace quorvel::sim {
namespace {

class BinarySimPlatform : public platform::PlatformInstance {
 public:
  BinarySimPlatform(std::unique_ptr<SimWorld> loaded, int journalFd)
      : world(std::move(loaded)),
        accessibility(world->desktop),
        workspace(world->desktop, runLoop),
        journalFd_(journalFd),
        platform_{accessibility, workspace,      world->audio, world->keyboard, world->keyboard,
                  world->clipboard, process, runLoop, streams, "sim"} {
    // A timed-out read blocks the caller as a real one does; it must not serve
    // the run loop from inside a pass.
    connectDesktop(world->desktop, runLoop, [](double seconds) {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
    process.executablePaths = &world->audio.executablePaths;
    connectPasting(*world);
    if (journalFd_ >= 0) {
      world->desktop.journalSink = [this](const JournalEntry& entry) {
        nlohmann::json line = {{"pid", entry.pid},
                               {"element", entry.element},
                               {"attribute", std::string(platform::nameOf(entry.attribute))},
                               {"value", nlohmann::json::parse(entry.value)},
                               {"accepted", entry.accepted}};
        platform::linuxdesktop::writeAll(journalFd_, line.dump() + "\n");
      };
      world->keyboard.onPost = [this](const PostedKey& key) {
        nlohmann::json line = {{"posted", key.keycode}, {"down", key.down}, {"flags", key.flags}, {"marker", key.marker}};
        platform::linuxdesktop::writeAll(journalFd_, line.dump() + "\n");
      };
    }
    scheduleTimeline(*world, process, runLoop, [this](const std::string& problem) {
      streams.writeErr("quorvel sim: " + problem + "\n");
    });
  }
  ~BinarySimPlatform() override {
    if (journalFd_ >= 0) ::close(journalFd_);
  }

  platform::Platform& platform() override { return platform_; }

 private:
  platform::linuxdesktop::GlibRunLoop runLoop;
  platform::linuxdesktop::FdStreams streams;
  platform::linuxdesktop::PosixProcess realProcess;
  SimProcess process{runLoop, &realProcess};
  std::unique_ptr<SimWorld> world;
  SimAccessibility accessibility;
  SimWorkspace workspace;
  int journalFd_;
  platform::Platform platform_;
};

}  // namespace

std::unique_ptr<platform::PlatformInstance> createSimPlatform(const Environment& env,
                                                              std::string& error) {
  auto path = env.find("QUORVEL_SIM");
  if (path == env.end() || path->second.empty()) {
    error = "QUORVEL_PLATFORM=sim needs QUORVEL_SIM, the path of a desktop description (JSON)";
    return nullptr;
  }
  LoadResult loaded = loadWorldFile(path->second);
  if (!loaded.world) {
    error = loaded.error;
    return nullptr;
  }
  int journalFd = -1;
  auto journal = env.find("QUORVEL_SIM_JOURNAL");
  if (journal != env.end() && !journal->second.empty()) {
    journalFd = ::open(journal->second.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (journalFd < 0) {
      error = "cannot write the journal \"" + journal->second + "\"";
      return nullptr;
    }
  }
  return std::make_unique<BinarySimPlatform>(std::move(loaded.world), journalFd);
}

}  // namespace quorvel::sim
