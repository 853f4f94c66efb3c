#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/sway_tree.h"

namespace quorvel::platform::linuxdesktop {

/// The object and method a KWin script reports the window list to.
inline constexpr const char* kwinReportPath = "/org/quorvel/KWinWindows";
inline constexpr const char* kwinReportInterface = "org.quorvel.KWinWindows";
inline constexpr const char* kwinReportMethod = "Report";

/// A KWin script (Plasma 5.27 and 6) that lists the application windows
/// with their process, caption and frame, and calls `reportTo` (a unique bus
/// name, the only part not fixed) back with them as one JSON string. Empty
/// when `reportTo` is not a unique bus name.
std::string kwinWindowScript(std::string_view reportTo);

/// The windows in such a report; nothing when it is not one. Bounded: a
/// report beyond any real desktop's size is refused, entries past the first
/// thousand and captions past 4 KiB are cut.
std::optional<std::vector<CompositorWindow>> windowsOfKWinReport(std::string_view report);

}  // namespace quorvel::platform::linuxdesktop
