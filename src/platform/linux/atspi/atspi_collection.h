#pragma once

#include <atspi/atspi.h>

#include <optional>
#include <vector>

#include "platform/linux/atspi/request_budget.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

/// The first element below `root` that the rule matches, by one Collection
/// search (null when none matches); no value when `root` offers no
/// Collection interface or the search fails.
std::optional<GObjectOwned<AtspiAccessible>> firstCollectionMatch(AtspiAccessible* root, AtspiMatchRule* rule,
                                                                  RequestLog& log);

/// Up to `count` elements below `root` that the rule matches, in tree order;
/// no value when `root` offers no Collection interface or the search fails.
std::optional<std::vector<GObjectOwned<AtspiAccessible>>> collectionMatches(AtspiAccessible* root, AtspiMatchRule* rule,
                                                                           int count, RequestLog& log);

}  // namespace quorvel::platform::linuxdesktop
