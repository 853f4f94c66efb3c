#pragma once

#include "platform/sim/sim_world.h"

namespace quorvel::sim {

/// Makes the described applications that read the clipboard paste as real
/// ones do: at the paste chord posted while one is in front (V with the
/// paste modifier, or Shift+Insert for the primary selection), it reads the
/// text (a clipboard read) and its focused element takes it in at the end:
/// AXValue, AXNumberOfCharacters and the caret (AXSelectedTextRange) move.
void connectPasting(SimWorld& world);

}  // namespace quorvel::sim
