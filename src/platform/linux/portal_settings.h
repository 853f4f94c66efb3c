#pragma once

#include <string>

namespace quorvel::platform::linuxdesktop {

/// What the host hands the portals through the environment.
struct PortalSettings {
  /// The host's application id: the name of its .desktop file without
  /// ".desktop" (QUORVEL_APP_ID). Desktops bind global shortcuts and keep
  /// consent per application; empty when the host named none.
  std::string applicationId;
  /// The remote-desktop consent the user gave at an earlier run, as the
  /// helper handed it to the host (QUORVEL_RESTORE_TOKEN); empty for none.
  std::string restoreToken;
};

}  // namespace quorvel::platform::linuxdesktop
