#pragma once

#include "accessibility/element_access.h"
#include "meeting/mic_label.h"
#include "common/line_output.h"
#include "common/vocabulary.h"

namespace quorvel {

/// The Meet microphone button: found during the caption walk, remembered
/// across passes while its label keeps answering, cross-checked against other
/// microphone buttons. One state per pass.
class MeetMicTracker {
 public:
  MeetMicTracker(const ElementAccess& access, const Vocabulary& vocabulary, LineOutput& output)
      : access_(access), vocabulary_(vocabulary), output_(output) {}

  /// Offered every element the caption walk visits. True when the element
  /// is a microphone button whose label says a state (so offering it again,
  /// in the same order, is all a repeated walk of it needs).
  bool noteMeetMicButton(const Element& element);
  /// The pass's state is settled: further offers change nothing.
  bool resolved() const { return meetMicResolved; }

  /// Start of a pass: forget the pass's state, then ask the remembered button.
  /// True when it settled the state at once.
  bool beginPass();
  /// After the meeting window's walk: a known state is final, so the fallback
  /// window's buttons are not examined.
  void closeAfterMeetingWindow();
  /// End of the pass: a candidate that settled the state becomes remembered.
  void endPass();

  MicState state() const { return meetMicMuted; }
  const Element& rememberedButton() const { return meetMicButton; }

 private:
  /// What a label says: muted, not muted, or nothing (no value).
  MicState stateFromLabel(const std::string& label) const;

  const ElementAccess& access_;
  const Vocabulary& vocabulary_;
  LineOutput& output_;
  MicState meetMicMuted;
  bool meetMicResolved = false;
  Element meetMicButton;
  Element meetMicCandidate;
};

}  // namespace quorvel
