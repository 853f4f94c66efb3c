#include "meeting/mic_label.h"

#include "text/unicode_text.h"

namespace quorvel {

bool matchesMicLabel(std::string_view label, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (name.empty()) continue;
    if (text::sameText(label, name)) return true;
    if (text::startsWithText(label, name + " (")) return true;
  }
  return false;
}

std::string_view micStateField(MicState state) {
  if (!state) return "?";
  return *state ? "1" : "0";
}

}  // namespace quorvel
