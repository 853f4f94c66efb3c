#include "platform/linux/atspi/atspi_collection.h"

#include <vector>

#include "platform/linux/atspi/atspi_error.h"

namespace quorvel::platform::linuxdesktop {

std::optional<std::vector<GObjectOwned<AtspiAccessible>>> collectionMatches(AtspiAccessible* root, AtspiMatchRule* rule,
                                                                           int count, RequestLog& log) {
  auto collection = adoptObject(atspi_accessible_get_collection_iface(root));
  if (!collection) return std::nullopt;
  ErrorSink sink(log);
  GArrayOwned matches(atspi_collection_get_matches(collection.get(), rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                   count, TRUE, sink.out()));
  if (sink.failed() || !matches) return std::nullopt;
  // The array holds one reference of each match.
  std::vector<GObjectOwned<AtspiAccessible>> found;
  for (guint i = 0; i < matches->len; ++i) found.push_back(adoptObject(g_array_index(matches.get(), AtspiAccessible*, i)));
  return found;
}

std::optional<GObjectOwned<AtspiAccessible>> firstCollectionMatch(AtspiAccessible* root, AtspiMatchRule* rule,
                                                                  RequestLog& log) {
  auto found = collectionMatches(root, rule, 1, log);
  if (!found) return std::nullopt;
  if (found->empty()) return GObjectOwned<AtspiAccessible>();
  return std::move(found->front());
}

}  // namespace quorvel::platform::linuxdesktop
