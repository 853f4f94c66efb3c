#include "platform/linux/atspi_collection.h"

#include "platform/linux/atspi_error.h"

namespace quorvel::platform::linuxdesktop {

std::optional<AtspiAccessible*> firstCollectionMatch(AtspiAccessible* root, AtspiMatchRule* rule) {
  AtspiCollection* collection = atspi_accessible_get_collection_iface(root);
  if (!collection) {
    g_object_unref(rule);
    return std::nullopt;
  }
  ErrorSink sink;
  GArray* matches = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, sink.out());
  g_object_unref(rule);
  g_object_unref(collection);
  if (sink.failed() || !matches) {
    if (matches) g_array_unref(matches);
    return std::nullopt;
  }
  AtspiAccessible* first = nullptr;
  for (guint i = 0; i < matches->len; ++i) {
    AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, i);
    if (!first) {
      first = match;
    } else {
      g_object_unref(match);
    }
  }
  g_array_unref(matches);
  return first;
}

}  // namespace quorvel::platform::linuxdesktop
