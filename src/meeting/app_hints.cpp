#include "meeting/app_hints.h"

#include "text/unicode_text.h"

namespace quorvel {

bool matchesHint(const platform::RunningApplication& application,
                 const std::vector<std::string>& hints) {
  if (!application.localizedName) return false;
  for (const auto& hint : hints) {
    if (text::containsEntry(*application.localizedName, hint)) return true;
  }
  return false;
}

}  // namespace quorvel
