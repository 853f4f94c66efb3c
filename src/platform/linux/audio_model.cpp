#include "platform/linux/audio_model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace quorvel::platform::linuxdesktop {

AudioModel buildAudioModel(const std::vector<SoundClient>& clients, const std::vector<CaptureStream>& streams,
                           const std::vector<SoundSource>& sources, Pid self, bool (*pidExists)(Pid)) {
  auto valid = [&](std::optional<Pid> pid) -> Pid {
    // Clients report their own pid: only a live process counts.
    return pid && *pid > 0 && pidExists(*pid) ? *pid : 0;
  };
  std::map<std::uint32_t, Pid> clientPid;
  for (const auto& client : clients) clientPid[client.index] = valid(client.pid);
  auto isRealInput = [&](std::uint32_t index) {
    auto source = std::find_if(sources.begin(), sources.end(), [&](const SoundSource& s) { return s.index == index; });
    return source != sources.end() && !source->isMonitor;
  };

  AudioModel model;
  std::map<Pid, std::size_t> byPid;
  auto processFor = [&](Pid pid) -> AudioProcess& {
    auto found = byPid.find(pid);
    if (found != byPid.end()) return model.processes[found->second];
    byPid[pid] = model.processes.size();
    model.processes.push_back(AudioProcess{pid, "", "", "", false});
    return model.processes.back();
  };
  for (const auto& client : clients) {
    Pid pid = clientPid[client.index];
    AudioProcess& process = processFor(pid);
    if (process.applicationId.empty()) process.applicationId = client.applicationId;
    if (process.applicationName.empty()) process.applicationName = client.applicationName;
    if (process.binary.empty()) process.binary = client.binary;
  }
  for (const auto& stream : streams) {
    Pid pid = stream.client && clientPid.count(*stream.client) ? clientPid[*stream.client] : 0;
    if (pid == 0) pid = valid(stream.pid);  // native streams carry no pid on their client
    if (pid != 0 && pid == self) continue;  // our own streams never count
    bool capturing = !stream.corked && stream.resampleMethod != "peaks" && isRealInput(stream.source);
    if (capturing) processFor(pid).runningInput = true;
  }
  for (const auto& source : sources) {
    if (!source.isMonitor) model.inputDevices.push_back(source.running);
  }
  return model;
}

std::vector<bool> kernelCaptureDevices(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<bool> devices;
  std::error_code error;
  std::vector<fs::path> statuses;
  for (const auto& card : fs::directory_iterator(root, error)) {
    if (card.path().filename().string().rfind("card", 0) != 0) continue;
    for (const auto& pcm : fs::directory_iterator(card.path(), error)) {
      std::string name = pcm.path().filename().string();
      if (name.rfind("pcm", 0) != 0 || name.back() != 'c') continue;
      for (const auto& sub : fs::directory_iterator(pcm.path(), error)) {
        if (sub.path().filename().string().rfind("sub", 0) == 0) statuses.push_back(sub.path() / "status");
      }
    }
  }
  std::sort(statuses.begin(), statuses.end());
  for (const auto& status : statuses) {
    std::ifstream file(status);
    if (!file) continue;
    std::string line;
    bool running = false;
    while (std::getline(file, line)) {
      if (line.rfind("state:", 0) == 0) running = line.find("RUNNING") != std::string::npos;
    }
    devices.push_back(running);
  }
  return devices;
}

}  // namespace quorvel::platform::linuxdesktop
