#pragma once

#include <atspi/atspi.h>

#include <optional>

#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

/// The first element below `root` that the rule matches, by one Collection
/// search (null when none matches); no value when `root` offers no
/// Collection interface or the search fails.
std::optional<GObjectOwned<AtspiAccessible>> firstCollectionMatch(AtspiAccessible* root, AtspiMatchRule* rule);

}  // namespace quorvel::platform::linuxdesktop
