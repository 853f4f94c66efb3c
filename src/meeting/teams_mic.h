#pragma once

#include "accessibility/element_access.h"
#include "accessibility/tree_search.h"
#include "meeting/mic_label.h"
#include "common/line_output.h"
#include "common/vocabulary.h"

namespace quorvel {

/// The Teams microphone button, found by its DOM identifier and kept while it
/// still carries it; its label says the state, its filled icon witnesses a
/// live microphone.
class TeamsMicProbe {
 public:
  TeamsMicProbe(const ElementAccess& access, const TreeSearch& search, const Vocabulary& vocabulary,
                LineOutput& output)
      : access_(access), search_(search), vocabulary_(vocabulary), output_(output) {}

  MicState probeTeamsMicState(const Element& window);

 private:
  const ElementAccess& access_;
  const TreeSearch& search_;
  const Vocabulary& vocabulary_;
  LineOutput& output_;
  Element teamsMicButton;
  Element teamsMicWindow;
};

}  // namespace quorvel
