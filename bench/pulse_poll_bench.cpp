// The cost of one `mic` poll against the sound server with the connection
// kept open: clients, capture streams and sources. Run inside
// tests/desktop/sound-session (or on a desktop with a sound server).

#include <chrono>
#include <cstdio>

#include "platform/linux/pulse_audio.h"

int main() {
  quorvel::platform::linuxdesktop::PulseAudioObjects audio("/proc/asound");
  const quorvel::platform::AudioPropertyAddress processList{0x70727323 /* prs# */, 0x676C6F62 /* glob */, 0};
  if (!audio.propertyDataSize(1, processList)) {
    std::fprintf(stderr, "no sound server answers\n");
    return 1;
  }
  constexpr int polls = 500;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < polls; ++i) audio.propertyDataSize(1, processList);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / polls;
  std::printf("mic poll against the sound server, connection open: %.3f ms (goal < 2 ms)\n", ms);
  return 0;
}
