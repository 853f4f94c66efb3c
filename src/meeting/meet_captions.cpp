#include "meeting/meet_captions.h"

#include <cctype>

#include "meeting/collect_texts.h"
#include "meeting/merged_caption.h"
#include "common/tunables.h"
#include "text/unicode_text.h"

namespace quorvel {

using tunables::MAX_DEPTH;
using tunables::MAX_KNOWN_NAMES;
using tunables::MAX_NAME_LENGTH;

MeetCaptionReader::MeetCaptionReader(const ElementAccess& access, const Vocabulary& vocabulary,
                                     LineOutput& output, CaptionMemory& captions,
                                     MeetMicTracker& mic)
    : access_(access),
      vocabulary_(vocabulary),
      output_(output),
      captions_(captions),
      mic_(mic),
      splitLabels(quorvel::splitLabels(vocabulary)) {}

// Labels kept current at once, at most: a speaker or two, with their
// tiles and list entries.
constexpr std::size_t maxFreshLabels = 16;

void MeetCaptionReader::readCaptions(const Element& root, int depth) {
  Walk walk;
  scanCaptionTree(root, depth, false, walk);
  memo_.walkEnded();
  std::unordered_set<std::string> heard;
  for (const MeetFinding& found : walk.findings) {
    if (found.kind == MeetFinding::Kind::Block) emitTurns(found.element, heard);
  }
  keepSpeakersFresh(walk.findings, heard);
}

void MeetCaptionReader::keepSpeakersFresh(const std::vector<MeetFinding>& findings,
                                          const std::unordered_set<std::string>& heard) {
  std::vector<Element> fresh;
  for (const MeetFinding& found : findings) {
    if (found.kind == MeetFinding::Kind::Label && fresh.size() < maxFreshLabels &&
        (found.marked || heard.count(found.key))) {
      fresh.push_back(found.element);
    }
  }
  if (!fresh.empty()) access_.platform().keepFresh(fresh);
}

void MeetCaptionReader::scanCaptionTree(const Element& element, int depth, bool speaking, Walk& walk) {
  if (depth > MAX_DEPTH || !walk.budget.enter(element)) return;
  // Below an element whose subtree did not change, the walk would find what
  // it found last time: that is done again without reading anything.
  std::optional<std::uint64_t> stamp = access_.platform().subtreeStamp(element);
  if (stamp) {
    const auto* memo = memo_.find(element, *stamp, depth, speaking);
    if (memo && (memo->complete || mic_.resolved()) && walk.budget.skip(memo->entered - 1)) {
      memo_.replay(*memo, walk.findings, [this](const MeetFinding& found) {
        if (found.kind == MeetFinding::Kind::MicButton) mic_.noteMeetMicButton(found.element);
        if (found.kind == MeetFinding::Kind::Label) noteLabel(found);
      });
      return;
    }
  }
  std::size_t firstFinding = walk.findings.size();
  std::size_t countBefore = walk.budget.count();
  bool micComplete = !mic_.resolved();
  scanStep(element, depth, speaking, walk);
  // Complete when every microphone button below was offered to the tracker.
  memo_.remember(element, stamp, depth, speaking, micComplete, walk.findings, firstFinding,
                 walk.budget.count() - countBefore + 1);
}

void MeetCaptionReader::scanStep(const Element& element, int depth, bool speaking, Walk& walk) {
  if (mic_.noteMeetMicButton(element)) walk.findings.push_back(MeetFinding::of(MeetFinding::Kind::MicButton, element));
  std::string classes = access_.axClassList(element);
  if (text::containsEntry(classes, vocabulary_.captionLineAnchor)) {
    walk.findings.push_back(MeetFinding::of(MeetFinding::Kind::Block, element));
    return;
  }
  bool marked = speaking || text::containsEntry(classes, vocabulary_.meetSpeakingAnchor);
  if (text::containsEntry(classes, vocabulary_.tileNameAnchor)) {
    std::vector<std::string> texts;
    collectTexts(access_, element, 0, MAX_DEPTH, texts);
    if (!texts.empty()) {
      const std::string& name = texts.front();
      MeetFinding label{MeetFinding::Kind::Label, element, name, text::nameKey(name),
                        text::graphemeCount(name) <= MAX_NAME_LENGTH, marked};
      noteLabel(label);
      walk.findings.push_back(std::move(label));
    }
    return;
  }
  for (const Element& child : access_.axChildren(element)) {
    scanCaptionTree(child, depth + 1, marked, walk);
  }
}

void MeetCaptionReader::noteLabel(const MeetFinding& label) {
  // rememberSpeakerName, with what the finding already knows of the name.
  if (!label.name.empty() && label.fits && knownSpeakerNames.size() < MAX_KNOWN_NAMES) {
    knownSpeakerNames.insert(label.key);
  }
  if (label.marked && label.fits) output_.emit({"SAMPLE", label.name, "1"});
}

bool MeetCaptionReader::isSpeakerMarker(const std::string& text) const {
  if (text.empty() || text::graphemeCount(text) > MAX_NAME_LENGTH) return false;
  std::string key = text::nameKey(text);
  return knownSpeakerNames.count(key) > 0 || splitLabels.count(key) > 0;
}

void MeetCaptionReader::rememberSpeakerName(const std::string& name) {
  if (name.empty() || text::graphemeCount(name) > MAX_NAME_LENGTH) return;
  if (knownSpeakerNames.size() >= MAX_KNOWN_NAMES) return;
  knownSpeakerNames.insert(text::nameKey(name));
}

void MeetCaptionReader::emitCaptionTurns(const Element& block) {
  std::unordered_set<std::string> heard;
  emitTurns(block, heard);
}

void MeetCaptionReader::emitTurns(const Element& block, std::unordered_set<std::string>& heard) {
  auto emit = [&](const std::string& speaker, const std::vector<std::string>& body) {
    if (captions_.emitCaptionOnce(speaker, joinWithSpaces(body))) heard.insert(text::nameKey(speaker));
  };
  std::vector<std::string> texts;
  collectTexts(access_, block, 0, MAX_DEPTH, texts);
  if (texts.size() == 1) {
    // The speaker and the words merged into one text, glued where the spans
    // met (Gecko keeps no element for an inline span): "Alice MartinGood".
    std::unordered_set<std::string> names = knownSpeakerNames;
    names.insert(splitLabels.begin(), splitLabels.end());
    std::vector<std::string> split = splitMergedCaption(texts.front(), names);
    if (split.size() >= 2 && !std::isspace(static_cast<unsigned char>(split[1].front()))) {
      texts = std::move(split);
    } else if (split.empty() && text::graphemeCount(texts.front()) > tunables::MAX_NAME_LENGTH) {
      output_.emitInfoOnce("caption block not split", "no known speaker name begins its one text");
    }
  }
  if (texts.size() < 2) return;
  rememberSpeakerName(texts.front());
  std::string speaker = texts.front();
  std::vector<std::string> body;
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (isSpeakerMarker(texts[i])) {
      if (!body.empty()) emit(speaker, body);
      speaker = texts[i];
      body.clear();
    } else {
      body.push_back(texts[i]);
    }
  }
  if (!body.empty()) emit(speaker, body);
}

}  // namespace quorvel
