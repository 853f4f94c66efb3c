#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvel::platform::linuxdesktop {

/// Asks sway (or i3) for its layout tree over its IPC socket, waiting at most
/// `timeout` in all. Nothing when the socket is missing or served by another
/// user, when the compositor does not answer in time, or when the answer is
/// not a tree.
std::optional<nlohmann::json> askSwayTree(const std::string& socketPath, std::chrono::milliseconds timeout);

}  // namespace quorvel::platform::linuxdesktop
