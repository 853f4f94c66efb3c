#include "meeting/teams_captions.h"

#include <algorithm>

#include "meeting/collect_texts.h"
#include "observer/tunables.h"
#include "text/unicode_text.h"

namespace quorvel {

using tunables::MAX_DEPTH;

std::string speakerFromNote(std::string_view note, const TextList& speakingMarkers) {
  std::optional<std::size_t> earliest;
  for (const auto& marker : speakingMarkers) {
    auto at = text::findIgnoringCase(note, marker);
    if (at && (!earliest || *at < *earliest)) earliest = at;
  }
  if (!earliest || *earliest == 0) return {};
  std::string_view prefix = note.substr(0, *earliest);
  if (!text::endsWithWhitespace(prefix)) return {};
  return text::trimWhitespace(prefix);
}

bool isNobody(std::string_view name, const TextList& nobodyLabels) {
  return std::any_of(nobodyLabels.begin(), nobodyLabels.end(),
                     [&](const std::string& label) { return text::equalsIgnoringCase(name, label); });
}

void TeamsCaptionReader::reportSpeakingNote(const Element& group, const std::string& text) {
  std::string name = speakerFromNote(text, vocabulary_.speakingMarkers);
  if (name.empty()) {
    std::vector<std::string> texts;
    collectTexts(access_, group, 0, MAX_DEPTH, texts);
    name = speakerFromNote(joinWithSpaces(texts), vocabulary_.speakingMarkers);
  }
  if (name.empty() || text::graphemeCount(name) >= tunables::MAX_NAME_LENGTH) return;
  if (isNobody(name, vocabulary_.nobodyLabels)) return;
  output_.emit({"SAMPLE", name, "1"});
}

void TeamsCaptionReader::readTeams(const Element& element, int depth, bool inRegion) {
  WalkBudget walk(tunables::MAX_WALK_ELEMENTS);
  readTeams(element, depth, inRegion, walk);
}

void TeamsCaptionReader::readTeams(const Element& element, int depth, bool inRegion, WalkBudget& walk) {
  if (depth > MAX_DEPTH || !walk.enter(element)) return;
  std::optional<std::string> ownText;
  auto textOf = [&]() -> const std::string& {
    if (!ownText) ownText = access_.axText(element);
    return *ownText;
  };
  if (access_.axStr(element, "AXRole") == "AXGroup") {
    const std::string& text = textOf();
    bool noted = std::any_of(vocabulary_.speakingMarkers.begin(), vocabulary_.speakingMarkers.end(),
                             [&](const std::string& marker) { return text::findIgnoringCase(text, marker).has_value(); });
    if (noted) reportSpeakingNote(element, text);
  }
  bool region = inRegion;
  if (!region) {
    const auto& names = vocabulary_.captionRegionNames;
    region = std::any_of(names.begin(), names.end(),
                         [&](const std::string& name) { return text::sameText(textOf(), name); });
  }
  if (region && text::containsEntry(access_.axClassList(element), vocabulary_.captionBodyAnchor)) {
    std::vector<std::string> texts;
    collectTexts(access_, element, 0, MAX_DEPTH, texts);
    if (texts.size() >= 2) captions_.emitCaptionOnce(texts.front(), joinWithSpaces(texts, 1));
    return;
  }
  for (const Element& child : access_.axChildren(element)) readTeams(child, depth + 1, region, walk);
}

}  // namespace quorvel
