#pragma once

#include <atspi/atspi.h>

namespace quorvel::platform::linuxdesktop {

/// The accessible that has the keyboard focus in an application, searched in
/// its active window first, with one new reference; null when none is
/// focused or the application does not answer.
AtspiAccessible* focusedAccessible(AtspiAccessible* application);

}  // namespace quorvel::platform::linuxdesktop
