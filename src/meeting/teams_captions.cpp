#include "meeting/teams_captions.h"

#include <algorithm>

#include "common/tunables.h"
#include "meeting/collect_texts.h"
#include "meeting/merged_caption.h"
#include "platform/roles.h"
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

void TeamsCaptionReader::reportSpeakingNote(const Element& group, const std::string& text, Walk& walk) {
  std::string name = speakerFromNote(text, vocabulary_.speakingMarkers);
  if (name.empty()) {
    std::vector<std::string> texts;
    collectTexts(access_, group, 0, MAX_DEPTH, texts);
    name = speakerFromNote(joinWithSpaces(texts), vocabulary_.speakingMarkers);
  }
  if (name.empty() || text::graphemeCount(name) >= tunables::MAX_NAME_LENGTH) return;
  if (isNobody(name, vocabulary_.nobodyLabels)) return;
  walk.findings.push_back({false, std::move(name), {}});
  write(walk.findings.back());
}

void TeamsCaptionReader::write(const TeamsFinding& found) {
  if (!found.caption && knownNames_.size() < tunables::MAX_KNOWN_NAMES) knownNames_.insert(text::nameKey(found.speaker));
  if (found.caption) {
    captions_.emitCaptionOnce(found.speaker, found.text);
  } else {
    output_.emit({"SAMPLE", found.speaker, "1"});
  }
}

void TeamsCaptionReader::readTeams(const Element& element, int depth, bool inRegion) {
  Walk walk;
  readTeams(element, depth, inRegion, walk);
  memo_.walkEnded();
}

void TeamsCaptionReader::readTeams(const Element& element, int depth, bool inRegion, Walk& walk) {
  if (depth > MAX_DEPTH || !walk.budget.enter(element)) return;
  // Below an element whose subtree did not change, the walk would write what
  // it wrote last time: that is written again without reading anything.
  std::optional<std::uint64_t> stamp = access_.platform().subtreeStamp(element);
  if (stamp) {
    const auto* memo = memo_.find(element, *stamp, depth, inRegion);
    if (memo && walk.budget.skip(memo->entered - 1)) {
      memo_.replay(*memo, walk.findings, [this](const TeamsFinding& found) { write(found); });
      return;
    }
  }
  std::size_t firstFinding = walk.findings.size();
  std::size_t countBefore = walk.budget.count();
  std::size_t unsplitBefore = walk.unsplit;
  readStep(element, depth, inRegion, walk);
  if (walk.unsplit != unsplitBefore) stamp.reset();
  memo_.remember(element, stamp, depth, inRegion, true, walk.findings, firstFinding,
                 walk.budget.count() - countBefore + 1);
}

void TeamsCaptionReader::readStep(const Element& element, int depth, bool inRegion, Walk& walk) {
  std::optional<std::string> ownText;
  auto textOf = [&]() -> const std::string& {
    if (!ownText) ownText = access_.axText(element);
    return *ownText;
  };
  if (access_.axStr(element, Attribute::Role) == platform::roles::group) {
    const std::string& text = textOf();
    bool noted = std::any_of(vocabulary_.speakingMarkers.begin(), vocabulary_.speakingMarkers.end(),
                             [&](const std::string& marker) { return text::findIgnoringCase(text, marker).has_value(); });
    if (noted) reportSpeakingNote(element, text, walk);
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
    if (texts.size() == 1) {
      // Gecko gives inline spans no element: "Annhello" for "Ann", "hello".
      std::vector<std::string> split = splitMergedCaption(texts.front(), knownNames_);
      if (split.size() >= 2) {
        texts = std::move(split);
      } else {
        ++walk.unsplit;
      }
    }
    if (texts.size() >= 2) {
      walk.findings.push_back({true, texts.front(), joinWithSpaces(texts, 1)});
      write(walk.findings.back());
    }
    return;
  }
  for (const Element& child : access_.axChildren(element)) readTeams(child, depth + 1, region, walk);
}

}  // namespace quorvel
