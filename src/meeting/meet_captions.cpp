#include "meeting/meet_captions.h"

#include "meeting/collect_texts.h"
#include "observer/tunables.h"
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
constexpr std::size_t MAX_FRESH_LABELS = 16;

void MeetCaptionReader::readCaptions(const Element& root, int depth) {
  Walk walk;
  scanCaptionTree(root, depth, false, walk);
  std::unordered_set<std::string> heard;
  for (const Element& block : walk.blocks) emitTurns(block, heard);
  keepSpeakersFresh(walk.labels, heard);
}

void MeetCaptionReader::keepSpeakersFresh(const std::vector<NameLabel>& labels,
                                          const std::unordered_set<std::string>& heard) {
  std::vector<Element> fresh;
  for (const NameLabel& label : labels) {
    if (fresh.size() < MAX_FRESH_LABELS && (label.marked || heard.count(label.key))) fresh.push_back(label.element);
  }
  if (!fresh.empty()) access_.platform().keepFresh(fresh);
}

void MeetCaptionReader::scanCaptionTree(const Element& element, int depth, bool speaking, Walk& walk) {
  if (depth > MAX_DEPTH || !walk.budget.enter(element)) return;
  mic_.noteMeetMicButton(element);
  std::string classes = access_.axClassList(element);
  if (text::containsEntry(classes, vocabulary_.captionLineAnchor)) {
    walk.blocks.push_back(element);
    return;
  }
  bool marked = speaking || text::containsEntry(classes, vocabulary_.meetSpeakingAnchor);
  if (text::containsEntry(classes, vocabulary_.tileNameAnchor)) {
    std::vector<std::string> texts;
    collectTexts(access_, element, 0, MAX_DEPTH, texts);
    if (!texts.empty()) {
      const std::string& name = texts.front();
      rememberSpeakerName(name);
      if (marked && text::graphemeCount(name) <= MAX_NAME_LENGTH) output_.emit({"SAMPLE", name, "1"});
      walk.labels.push_back({element, text::nameKey(name), marked});
    }
    return;
  }
  for (const Element& child : access_.axChildren(element)) {
    scanCaptionTree(child, depth + 1, marked, walk);
  }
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
