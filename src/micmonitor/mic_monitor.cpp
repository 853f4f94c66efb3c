#include "micmonitor/mic_monitor.h"

#include "common/tunables.h"

namespace quorvel {

int MicMonitor::runMicMonitor() {
  output_.emit({"INFO", "mic monitor starting"});
  platform::Process& process = platform_.process;
  if (process.parentProcessId() != parentPid_) {
    process.exit(0);
    return 0;
  }
  while (true) {
    poll();
    platform_.runLoop.sleep(tunables::MIC_POLL_INTERVAL);
    if (process.parentProcessId() != parentPid_) break;
  }
  process.exit(0);
  return 0;
}

void MicMonitor::reportProcess(platform::AudioObjectId object) {
  const AudioCodes& c = properties_.codes;
  if (properties_.audioObjectUInt32(object, c.processIsRunningInputSelector) != 1u) return;
  auto rawPid = properties_.audioObjectUInt32(object, c.processPidSelector);
  platform::Pid pid = rawPid ? static_cast<platform::Pid>(*rawPid) : 0;
  std::string bundle = properties_.audioObjectString(object, c.processBundleIdSelector).value_or("");
  std::optional<platform::RunningApplication> application;
  if (pid >= 1) application = platform_.workspace.applicationWithPid(pid);
  if (bundle.empty() && application) bundle = application->bundleIdentifier.value_or("");
  std::string name = application && application->localizedName ? *application->localizedName : bundle;
  if (bundle.empty() && pid <= 0) return;
  std::string path = pid >= 1 ? properties_.executablePath(pid) : std::string();
  output_.emit({"MIC", std::to_string(pid), bundle, path, name});
}

void MicMonitor::poll() {
  const AudioCodes& c = properties_.codes;
  auto objects = properties_.audioObjectIDs(1, c.processObjectListSelector);
  if (!objects.empty()) {
    for (platform::AudioObjectId object : objects) reportProcess(object);
  } else {
    if (!fallbackAnnounced_) {
      output_.emit({"INFO", "no process objects — falling back to device-level input state"});
      fallbackAnnounced_ = true;
    }
    if (anyInputDeviceRunning()) output_.emit({"MIC", "0", "unknown", "", "Microphone"});
  }
  output_.emit({"END"});
}

bool MicMonitor::anyInputDeviceRunning() {
  const AudioCodes& c = properties_.codes;
  for (platform::AudioObjectId device : properties_.audioObjectIDs(1, c.deviceListSelector)) {
    if (properties_.deviceHasInput(device) &&
        properties_.audioObjectUInt32(device, c.deviceIsRunningSomewhereSelector) == 1u) {
      return true;
    }
  }
  return false;
}

}  // namespace quorvel
