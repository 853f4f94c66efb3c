#include "platform/linux/kwin_window_report.h"

#include <gio/gio.h>

#include <cmath>

#include <nlohmann/json.hpp>

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr std::size_t maxReportBytes = 4 << 20;
constexpr std::size_t maxWindows = 1000;
constexpr std::size_t maxCaptionBytes = 4096;

// Plasma 6 names the list windowList, 5 clientList; the frame is a QRect(F).
// Desktop, dock and other shell surfaces are left out: they are no
// application's window.
constexpr std::string_view scriptBody = R"js(
(function () {
  var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
  var report = [];
  for (var i = 0; i < all.length && report.length < 1000; i++) {
    var w = all[i];
    if (!w || w.desktopWindow || w.dock || w.splash || w.notification || w.onScreenDisplay) continue;
    var g = w.frameGeometry;
    if (!g) continue;
    report.push({pid: w.pid, caption: String(w.caption), x: g.x, y: g.y, width: g.width, height: g.height});
  }
  callDBus(REPORT_TO, "/org/quorvel/KWinWindows", "org.quorvel.KWinWindows", "Report", JSON.stringify(report));
})();
)js";

std::optional<int> coordinate(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  if (!std::isfinite(value) || value < -1'000'000 || value > 1'000'000) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

std::string cutCaption(std::string caption) {
  if (caption.size() <= maxCaptionBytes) return caption;
  std::size_t end = maxCaptionBytes;
  // Not in the middle of a character.
  while (end > 0 && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) --end;
  caption.resize(end);
  return caption;
}

}  // namespace

std::string kwinWindowScript(std::string_view reportTo) {
  std::string name(reportTo);
  if (!g_dbus_is_unique_name(name.c_str())) return {};
  std::string script(scriptBody);
  // A unique name is a colon, digits and dots: nothing to escape in a JS string.
  script.replace(script.find("REPORT_TO"), 9, "\"" + name + "\"");
  return script;
}

std::optional<std::vector<CompositorWindow>> windowsOfKWinReport(std::string_view report) {
  if (report.size() > maxReportBytes) return std::nullopt;
  nlohmann::json list = nlohmann::json::parse(report, nullptr, false);
  if (!list.is_array()) return std::nullopt;
  std::vector<CompositorWindow> windows;
  for (const auto& entry : list) {
    if (windows.size() == maxWindows) break;
    if (!entry.is_object()) continue;
    auto pid = entry.find("pid");
    if (pid == entry.end() || !pid->is_number_integer()) continue;
    long long process = pid->get<long long>();
    auto x = coordinate(entry, "x"), y = coordinate(entry, "y");
    auto width = coordinate(entry, "width"), height = coordinate(entry, "height");
    if (process <= 0 || process > 1 << 30 || !x || !y || !width || !height || *width <= 0 || *height <= 0) continue;
    auto caption = entry.find("caption");
    std::string title = caption != entry.end() && caption->is_string() ? cutCaption(caption->get<std::string>()) : "";
    windows.push_back({static_cast<int>(process), std::move(title), ScreenRect{*x, *y, *width, *height}});
  }
  return windows;
}

}  // namespace quorvel::platform::linuxdesktop
