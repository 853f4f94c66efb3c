#include "platform/linux/atspi_focus.h"

#include <deque>
#include <optional>
#include <utility>

#include "platform/linux/atspi_collection.h"
#include "platform/linux/atspi_error.h"

namespace quorvel::platform::linuxdesktop {
namespace {

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
  AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
  if (!states) return false;
  bool has = atspi_state_set_contains(states, state);
  g_object_unref(states);
  return has;
}

/// One Collection search for the focused state; no value when the window
/// offers no Collection interface or the search fails.
std::optional<AtspiAccessible*> searchByCollection(AtspiAccessible* window) {
  AtspiStateSet* states = atspi_state_set_new(nullptr);
  atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
  AtspiMatchRule* rule = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE,
                                              nullptr, ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE,
                                              FALSE);
  g_object_unref(states);
  return firstCollectionMatch(window, rule);
}

/// A bounded walk for toolkits without Collection.
AtspiAccessible* searchByWalk(AtspiAccessible* window) {
  constexpr int maxDepth = 40;
  constexpr int maxNodes = 4000;
  std::deque<std::pair<AtspiAccessible*, int>> queue;
  g_object_ref(window);
  queue.emplace_back(window, 0);
  AtspiAccessible* found = nullptr;
  int visited = 0;
  while (!queue.empty()) {
    auto [node, depth] = queue.front();
    queue.pop_front();
    if (!found && ++visited <= maxNodes) {
      if (depth > 0 && hasState(node, ATSPI_STATE_FOCUSED)) {
        found = node;
        g_object_ref(found);
      } else if (depth < maxDepth) {
        ErrorSink sink;
        gint count = atspi_accessible_get_child_count(node, sink.out());
        for (gint i = 0; !sink.failed() && i < count; ++i) {
          ErrorSink childSink;
          if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, childSink.out())) {
            queue.emplace_back(child, depth + 1);
          }
        }
      }
    }
    g_object_unref(node);
  }
  return found;
}

}  // namespace

AtspiAccessible* focusedAccessible(AtspiAccessible* application) {
  ErrorSink sink;
  gint count = atspi_accessible_get_child_count(application, sink.out());
  if (sink.failed()) return nullptr;
  // The active window holds the focus; the others are searched only when
  // the toolkit marks none active.
  std::deque<AtspiAccessible*> windows;
  for (gint i = 0; i < count; ++i) {
    ErrorSink childSink;
    AtspiAccessible* window = atspi_accessible_get_child_at_index(application, i, childSink.out());
    if (!window) continue;
    if (hasState(window, ATSPI_STATE_ACTIVE)) {
      windows.push_front(window);
    } else {
      windows.push_back(window);
    }
  }
  AtspiAccessible* found = nullptr;
  for (AtspiAccessible* window : windows) {
    if (!found) {
      std::optional<AtspiAccessible*> byCollection = searchByCollection(window);
      found = byCollection ? *byCollection : searchByWalk(window);
    }
    g_object_unref(window);
  }
  return found;
}

}  // namespace quorvel::platform::linuxdesktop
