#pragma once

#include <atspi/atspi.h>

#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

/// The accessible that has the keyboard focus in an application, searched in
/// its active window first; null when none is focused or the application
/// does not answer.
GObjectOwned<AtspiAccessible> focusedAccessible(AtspiAccessible* application);

}  // namespace quorvel::platform::linuxdesktop
