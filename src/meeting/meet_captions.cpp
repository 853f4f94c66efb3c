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

void MeetCaptionReader::readCaptions(const Element& root, int depth) {
  std::vector<Element> blocks;
  WalkBudget walk(tunables::MAX_WALK_ELEMENTS);
  scanCaptionTree(root, depth, false, blocks, walk);
  for (const Element& block : blocks) emitCaptionTurns(block);
}

void MeetCaptionReader::scanCaptionTree(const Element& element, int depth, bool speaking,
                                        std::vector<Element>& blocks, WalkBudget& walk) {
  if (depth > MAX_DEPTH || !walk.enter(element)) return;
  mic_.noteMeetMicButton(element);
  std::string classes = access_.axClassList(element);
  if (text::containsEntry(classes, vocabulary_.captionLineAnchor)) {
    blocks.push_back(element);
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
    }
    return;
  }
  for (const Element& child : access_.axChildren(element)) {
    scanCaptionTree(child, depth + 1, marked, blocks, walk);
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
  std::vector<std::string> texts;
  collectTexts(access_, block, 0, MAX_DEPTH, texts);
  if (texts.size() < 2) return;
  rememberSpeakerName(texts.front());
  std::string speaker = texts.front();
  std::vector<std::string> body;
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (isSpeakerMarker(texts[i])) {
      if (!body.empty()) captions_.emitCaptionOnce(speaker, joinWithSpaces(body));
      speaker = texts[i];
      body.clear();
    } else {
      body.push_back(texts[i]);
    }
  }
  if (!body.empty()) captions_.emitCaptionOnce(speaker, joinWithSpaces(body));
}

}  // namespace quorvel
