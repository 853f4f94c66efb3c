#pragma once

#include <atspi/atspi.h>

#include <optional>

namespace quorvel::platform::linuxdesktop {

/// The first element below `root` that the rule matches, by one Collection
/// search (with one new reference, or null when none matches); no value
/// when `root` offers no Collection interface or the search fails. Takes
/// over the rule.
std::optional<AtspiAccessible*> firstCollectionMatch(AtspiAccessible* root, AtspiMatchRule* rule);

}  // namespace quorvel::platform::linuxdesktop
