#pragma once

#include <string>
#include <unordered_set>

#include "accessibility/element_access.h"
#include "accessibility/subtree_memo.h"
#include "accessibility/walk_budget.h"
#include "meeting/caption_memory.h"
#include "common/line_output.h"
#include "common/tunables.h"
#include "common/vocabulary.h"

namespace quorvel {

/// The speaker's name in a note such as "Ann Lee is speaking", or empty text:
/// the text before the earliest marker, which must follow white space.
std::string speakerFromNote(std::string_view note, const TextList& speakingMarkers);

/// Whether the name is one of the "nobody" labels, ignoring letter case.
bool isNobody(std::string_view name, const TextList& nobodyLabels);

/// A line the Teams walk wrote, in walk order: a SAMPLE name, or a caption
/// entry's speaker and text.
struct TeamsFinding {
  bool caption = false;
  std::string speaker;  // or the SAMPLE name
  std::string text;
};

/// One walk of a Teams call window: speaking notes become SAMPLE lines, caption
/// entries inside the captions region become CAPTION lines.
class TeamsCaptionReader {
 public:
  TeamsCaptionReader(const ElementAccess& access, const Vocabulary& vocabulary, LineOutput& output,
                     CaptionMemory& captions)
      : access_(access), vocabulary_(vocabulary), output_(output), captions_(captions) {}

  void readTeams(const Element& element, int depth, bool inRegion);

 private:
  struct Walk {
    std::vector<TeamsFinding> findings;
    WalkBudget budget{tunables::MAX_WALK_ELEMENTS};
    // Caption entries read as one text no known name splits: what is below
    // them is walked again until one does, not taken from the memo.
    std::size_t unsplit = 0;
  };
  void readTeams(const Element& element, int depth, bool inRegion, Walk& walk);
  /// One step of the walk as specified, recording what it writes.
  void readStep(const Element& element, int depth, bool inRegion, Walk& walk);
  void reportSpeakingNote(const Element& group, const std::string& text, Walk& walk);
  void write(const TeamsFinding& found);

  const ElementAccess& access_;
  const Vocabulary& vocabulary_;
  LineOutput& output_;
  CaptionMemory& captions_;
  SubtreeMemo<TeamsFinding> memo_;
  /// The speakers' names seen in speaking notes (name keys), bounded: Gecko
  /// reads an entry's name and words as one text, split at a known name.
  std::unordered_set<std::string> knownNames_;
};

}  // namespace quorvel
