#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/linux/glib_owned.h"
#include "platform/linux/portal_settings.h"

namespace quorvel::platform::linuxdesktop {

/// Whether `id` can be an application id: two or more dot-separated
/// elements of ASCII letters, digits, "_" and "-", none starting with a
/// digit, 255 bytes at most.
bool isApplicationId(const std::string& id);
/// Whether `token` can be a restore token: 1 to 512 visible ASCII bytes.
bool isRestoreToken(const std::string& token);

/// The session bus as the portals see this process: told the host's
/// application id once, before any portal call (the portal takes it only
/// then). Main thread.
class PortalHost {
 public:
  enum class Registration {
    NoId,         // the host named none (or one that cannot be an id)
    Registered,   // the portal took it
    Unsupported,  // the portal has no host registry (xdg-desktop-portal before 1.19)
    Refused,      // the portal refused it (no .desktop file of that name)
  };

  PortalHost(PortalSettings settings, std::function<void(const std::string&)> say);

  /// The session bus, when the portal on it offers `interface`; else null.
  GObjectOwned<GDBusConnection> busOffering(const char* interface);
  /// The portal's version of `interface`, asked with a bounded call.
  std::optional<std::uint32_t> version(GDBusConnection* bus, const char* interface);
  Registration registration() const { return registration_; }
  const PortalSettings& settings() const { return settings_; }

 private:
  void registerOnce(GDBusConnection* bus);

  PortalSettings settings_;
  std::function<void(const std::string&)> say_;
  bool asked_ = false;
  Registration registration_ = Registration::NoId;
};

}  // namespace quorvel::platform::linuxdesktop
