// A build without libpulse: no sound server ever answers, and the microphone
// monitor falls back to the kernel's capture devices.

#include "platform/linux/sound_server_connection.h"

namespace quorvel::platform::linuxdesktop {

struct SoundServerConnection::State {};

SoundServerConnection::SoundServerConnection() = default;
SoundServerConnection::~SoundServerConnection() = default;

std::optional<SoundServerConnection::Snapshot> SoundServerConnection::snapshot() { return std::nullopt; }

}  // namespace quorvel::platform::linuxdesktop
