#include "platform/linux/atspi/atspi_focus.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/atspi/atspi_collection.h"
#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/atspi/focus_choice.h"

namespace quorvel::platform::linuxdesktop {
namespace {

using Accessible = GObjectOwned<AtspiAccessible>;

// Toolkits mark a few elements focused at once (a tab and its editor); more
// than this is not a focus but a fault of the application.
constexpr int maxFocused = 8;

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
  auto states = adoptObject(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), state);
}

FocusCandidate describe(AtspiAccessible* accessible) {
  FocusCandidate candidate;
  ErrorSink sink;
  candidate.role = atspi_accessible_get_role(accessible, sink.out());
  if (sink.failed()) candidate.role = ATSPI_ROLE_INVALID;
  candidate.editable = hasState(accessible, ATSPI_STATE_EDITABLE);
  // The interface object is the accessible itself, given a reference of its own.
  candidate.hasText = static_cast<bool>(adoptObject(atspi_accessible_get_text_iface(accessible)));
  return candidate;
}

/// The focused elements found, each with what the choice needs.
struct Focused {
  std::vector<Accessible> elements;
  std::vector<FocusCandidate> candidates;

  /// True once the element just added takes typed text: no need to look further.
  bool add(Accessible element) {
    candidates.push_back(describe(element.get()));
    elements.push_back(std::move(element));
    return takesTypedText(candidates.back());
  }
  Accessible chosen() {
    std::optional<std::size_t> index = chooseFocused(candidates);
    return index ? std::move(elements[*index]) : Accessible();
  }
};

/// The Collection search for the focused state; no value when the window
/// offers no Collection interface or the search fails.
std::optional<Focused> searchByCollection(AtspiAccessible* window) {
  auto states = adoptObject(atspi_state_set_new(nullptr));
  atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
  auto rule = adoptObject(atspi_match_rule_new(states.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                               ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE,
                                               nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
  RequestLog unbounded;  // the dictation helper asks outside any pass
  auto matches = collectionMatches(window, rule.get(), maxFocused, unbounded);
  if (!matches) return std::nullopt;
  Focused focused;
  for (Accessible& match : *matches) {
    if (focused.add(std::move(match))) break;
  }
  return focused;
}

/// A bounded walk, outer levels first, for toolkits without Collection.
Focused searchByWalk(AtspiAccessible* window) {
  constexpr int maxDepth = 40;
  constexpr int maxNodes = 4000;
  Focused focused;
  std::deque<std::pair<Accessible, int>> queue;
  queue.emplace_back(retainObject(window), 0);
  int visited = 0;
  while (!queue.empty() && ++visited <= maxNodes) {
    auto [node, depth] = std::move(queue.front());
    queue.pop_front();
    if (depth > 0 && hasState(node.get(), ATSPI_STATE_FOCUSED)) {
      if (focused.add(retainObject(node.get())) ||
          static_cast<int>(focused.elements.size()) >= maxFocused) {
        break;
      }
    }
    if (depth >= maxDepth) continue;
    ErrorSink sink;
    gint count = atspi_accessible_get_child_count(node.get(), sink.out());
    for (gint i = 0; !sink.failed() && i < count; ++i) {
      ErrorSink childSink;
      if (auto child = adoptObject(atspi_accessible_get_child_at_index(node.get(), i, childSink.out()))) {
        queue.emplace_back(std::move(child), depth + 1);
      }
    }
  }
  return focused;
}

}  // namespace

Accessible focusedAccessible(AtspiAccessible* application) {
  ErrorSink sink;
  gint count = atspi_accessible_get_child_count(application, sink.out());
  if (sink.failed()) return nullptr;
  // The active window holds the focus; the others are searched only when
  // the toolkit marks none active.
  std::deque<Accessible> windows;
  for (gint i = 0; i < count; ++i) {
    ErrorSink childSink;
    auto window = adoptObject(atspi_accessible_get_child_at_index(application, i, childSink.out()));
    if (!window) continue;
    if (hasState(window.get(), ATSPI_STATE_ACTIVE)) {
      windows.push_front(std::move(window));
    } else {
      windows.push_back(std::move(window));
    }
  }
  for (const Accessible& window : windows) {
    std::optional<Focused> byCollection = searchByCollection(window.get());
    Focused focused = byCollection ? std::move(*byCollection) : searchByWalk(window.get());
    if (focused.elements.empty()) continue;
    // A window whose focus is only bare containers tells nothing usable.
    return focused.chosen();
  }
  return nullptr;
}

}  // namespace quorvel::platform::linuxdesktop
