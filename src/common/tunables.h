#pragma once

#include <cstddef>
#include <cstdint>

/// Fixed values of the meeting observer; nothing changes them at run time.
namespace quorvel::tunables {

inline constexpr double POLL_INTERVAL = 0.35;        // seconds between timer passes in `live`
inline constexpr int MAX_DEPTH = 60;                  // deepest level (root = 0) of the tree walks
inline constexpr std::int64_t MISS_LIMIT = 5;         // missed passes after which a found window is gone
inline constexpr std::int64_t LOCK_ON_WARN_SCANS = 20;  // passes without any window before one ERR line
inline constexpr float AX_MESSAGE_TIMEOUT = 1.0f;     // seconds per accessibility request
inline constexpr double MIC_POLL_INTERVAL = 2.0;      // seconds between `mic` polls
inline constexpr std::size_t SEEN_CAP = 800;          // caption keys remembered
inline constexpr std::size_t MAX_NAME_LENGTH = 60;    // longest speaker name, in characters
inline constexpr std::size_t MAX_KNOWN_NAMES = 200;   // capacity of the learned speaker names
inline constexpr double SCAN_DELAY = 0.1;             // delay of a notification-triggered pass
inline constexpr std::size_t MAX_WALK_ELEMENTS = 50000;  // elements one tree walk enters at most
inline constexpr int DUMP_MAX_DEPTH = 80;             // depth bound of `dump`
inline constexpr double DUMP_SETTLE = 1.5;            // seconds `dump` waits before walking
inline constexpr double ENDING_GRACE = 1.2;          // seconds an orderly end may take before it is forced
inline constexpr std::size_t ONCE_MEMORY_LIMIT = 500;  // once-only keys before the memory is emptied

}  // namespace quorvel::tunables
