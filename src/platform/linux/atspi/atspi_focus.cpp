#include "platform/linux/atspi/atspi_focus.h"

#include <deque>
#include <optional>
#include <utility>

#include "platform/linux/atspi/atspi_collection.h"
#include "platform/linux/atspi/atspi_error.h"

namespace quorvel::platform::linuxdesktop {
namespace {

using Accessible = GObjectOwned<AtspiAccessible>;

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
  auto states = adoptObject(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), state);
}

/// One Collection search for the focused state; no value when the window
/// offers no Collection interface or the search fails.
std::optional<Accessible> searchByCollection(AtspiAccessible* window) {
  auto states = adoptObject(atspi_state_set_new(nullptr));
  atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
  auto rule = adoptObject(atspi_match_rule_new(states.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                               ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE,
                                               nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
  return firstCollectionMatch(window, rule.get());
}

/// A bounded walk for toolkits without Collection.
Accessible searchByWalk(AtspiAccessible* window) {
  constexpr int maxDepth = 40;
  constexpr int maxNodes = 4000;
  std::deque<std::pair<Accessible, int>> queue;
  queue.emplace_back(retainObject(window), 0);
  int visited = 0;
  while (!queue.empty() && ++visited <= maxNodes) {
    auto [node, depth] = std::move(queue.front());
    queue.pop_front();
    if (depth > 0 && hasState(node.get(), ATSPI_STATE_FOCUSED)) return std::move(node);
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
  return nullptr;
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
    std::optional<Accessible> byCollection = searchByCollection(window.get());
    if (Accessible found = byCollection ? std::move(*byCollection) : searchByWalk(window.get())) return found;
  }
  return nullptr;
}

}  // namespace quorvel::platform::linuxdesktop
