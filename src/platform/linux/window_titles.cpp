#include "platform/linux/window_titles.h"

#include <array>

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr std::array<std::string_view, 3> dashes = {" - ", " \u2014 ", " \u2013 "};

}  // namespace

std::string withoutApplicationSuffix(std::string title, std::string_view applicationName) {
  if (applicationName.empty()) return title;
  // Firefox names itself "Firefox" on the desktop and "Mozilla Firefox" in titles.
  const std::array<std::string, 2> names = {std::string(applicationName), "Mozilla " + std::string(applicationName)};
  for (std::string_view dash : dashes) {
    for (const std::string& name : names) {
      std::string suffix = std::string(dash) + name;
      if (title.size() > suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0) {
        title.erase(title.size() - suffix.size());
        return title;
      }
    }
  }
  return title;
}

bool titleMatches(std::string_view listed, std::string_view title) {
  if (listed == title) return true;
  if (title.empty() || listed.size() <= title.size() || listed.substr(0, title.size()) != title) return false;
  std::string_view rest = listed.substr(title.size());
  for (std::string_view dash : dashes) {
    if (rest.size() <= dash.size() || rest.substr(0, dash.size()) != dash) continue;
    std::string_view name = rest.substr(dash.size());
    bool dashInName = false;
    for (std::string_view other : dashes) dashInName = dashInName || name.find(other) != std::string_view::npos;
    return !dashInName;
  }
  return false;
}

}  // namespace quorvel::platform::linuxdesktop
