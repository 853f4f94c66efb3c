#include "meeting/mic_label.h"

namespace quorvel {

bool matchesMicLabel(std::string_view label, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (name.empty()) continue;
    if (label == name) return true;
    if (label.size() >= name.size() + 2 && label.substr(0, name.size()) == name &&
        label.substr(name.size(), 2) == " (") {
      return true;
    }
  }
  return false;
}

std::string_view micStateField(MicState state) {
  if (!state) return "?";
  return *state ? "1" : "0";
}

}  // namespace quorvel
