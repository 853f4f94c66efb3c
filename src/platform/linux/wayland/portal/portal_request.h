#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

/// The desktop portal on the session bus.
inline constexpr const char* portalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
/// Every call to the portal is answered within this, or given up.
inline constexpr int portalCallTimeoutMs = 1000;

/// Ends a portal session (Session.Close, not waited for).
void closePortalSession(GDBusConnection* bus, const std::string& session);

/// The codes a portal request answers with.
inline constexpr guint32 portalSuccess = 0;
inline constexpr guint32 portalDeclined = 1;  // the user said no
inline constexpr guint32 portalFailed = 2;

/// Calls a portal method that answers later through a Request object named
/// by `token` (unique among the caller's requests). `answered` gets the code
/// and the results (an a{sv}, never null), once, when the portal answers;
/// a request the user never answers is never answered.
void callPortalRequest(GDBusConnection* bus, const char* interface, const char* method, GVariant* parameters,
                       const std::string& token, std::function<void(guint32 code, GVariant* results)> answered);

/// An a{sv} with "handle_token" set, for building request options.
void startPortalOptions(GVariantBuilder* options, const std::string& token);

}  // namespace quorvel::platform::linuxdesktop
