#include "meeting/merged_caption.h"

#include <algorithm>
#include <utility>

#include "text/unicode_text.h"

namespace quorvel {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::vector<std::string> splitMergedCaption(std::string_view text, const std::unordered_set<std::string>& names) {
  // (offset, length) of every name that may start a turn.
  std::vector<std::pair<std::size_t, std::size_t>> starts;
  for (const std::string& name : names) {
    for (auto [offset, length] : text::findAllIgnoringCase(text, name)) {
      if (offset == 0 || !isSpace(text[offset - 1])) starts.emplace_back(offset, length);
    }
  }
  // Left to right; at one place the longest name first.
  std::sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  if (starts.empty() || starts.front().first != 0) return {};
  std::vector<std::string> texts;
  std::size_t end = 0;  // where the last name taken ends
  for (const auto& [offset, length] : starts) {
    if (offset < end) continue;  // inside a longer name taken before
    if (offset > end) texts.emplace_back(text.substr(end, offset - end));
    texts.emplace_back(text.substr(offset, length));
    end = offset + length;
  }
  if (end < text.size()) texts.emplace_back(text.substr(end));
  return texts;
}

}  // namespace quorvel
