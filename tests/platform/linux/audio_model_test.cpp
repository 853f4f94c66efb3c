#include "platform/linux/audio_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorvel::platform::linuxdesktop {
namespace {

bool alive(Pid pid) { return pid != 666; }  // 666: a pid that names no process

std::string describe(const AudioModel& model) {
  std::string out;
  for (const auto& p : model.processes) {
    if (!out.empty()) out += ' ';
    out += std::to_string(p.pid);
    if (p.runningInput) out += '*';
    if (!p.applicationId.empty()) out.append("(").append(p.applicationId).append(")");
  }
  return out;
}

TEST(AudioModel, WhoCountsAsCapturing) {
  std::vector<SoundSource> sources = {{1, false, true}, {2, true, false}, {3, false, false}};
  std::vector<SoundClient> clients = {{10, 100, "pacat", "", "parecord"},
                                      {11, 200, "chrome", "org.chromium", "Chromium"},
                                      {12, 300, "pavucontrol", "", "Volume"},
                                      {13, 400, "quorvel", "", "quorvel"},
                                      {14, std::nullopt, "", "", "native"},
                                      {15, 666, "liar", "", "liar"},
                                      {16, 200, "chrome", "", "Chromium"}};
  struct Case {
    const char* name;
    std::vector<CaptureStream> streams;
    const char* expected;
  } cases[] = {
      {"nothing records", {}, "100 200(org.chromium) 300 400 0"},
      {"a recorder on the microphone", {{10, {}, 1, false, ""}}, "100* 200(org.chromium) 300 400 0"},
      {"a recorder of an output's monitor", {{10, {}, 2, false, ""}}, "100 200(org.chromium) 300 400 0"},
      {"a corked stream", {{11, {}, 1, true, ""}}, "100 200(org.chromium) 300 400 0"},
      {"a level meter", {{12, {}, 1, false, "peaks"}}, "100 200(org.chromium) 300 400 0"},
      {"our own stream", {{13, {}, 1, false, ""}}, "100 200(org.chromium) 300 400 0"},
      {"a second client of one process", {{16, {}, 3, false, ""}}, "100 200*(org.chromium) 300 400 0"},
      {"the pid from the stream when the client has none", {{14, 300, 1, false, ""}}, "100 200(org.chromium) 300* 400 0"},
      {"an unknown pid is no pid", {{15, {}, 1, false, ""}}, "100 200(org.chromium) 300 400 0*"},
  };
  for (const auto& c : cases) {
    AudioModel model = buildAudioModel(clients, c.streams, sources, 400, alive);
    EXPECT_EQ(describe(model), c.expected) << c.name;
    EXPECT_EQ(model.inputDevices, (std::vector<bool>{true, false})) << "real inputs only";
  }
}

TEST(KernelCaptureDevices, ReadsTheStatusOfEveryCaptureSubstream) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("quorvel-asound-" + std::to_string(::getpid()));
  auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("card0/pcm0c/sub0/status", "state: RUNNING\nowner_pid   : 4242\n");
  write("card0/pcm0c/sub1/status", "closed\n");
  write("card0/pcm0p/sub0/status", "state: RUNNING\n");  // playback: not a capture device
  write("card1/pcm2c/sub0/status", "state: PREPARED\n");
  EXPECT_EQ(kernelCaptureDevices(root.string()), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(kernelCaptureDevices((root / "nowhere").string()).empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
