#include "platform/linux/wayland/portal/portal_host.h"

#include <cctype>
#include <utility>

#include "platform/linux/wayland/portal/portal_request.h"

namespace quorvel::platform::linuxdesktop {

bool isApplicationId(const std::string& id) {
  if (id.empty() || id.size() > 255) return false;
  int elements = 0;
  std::size_t start = 0;
  while (start <= id.size()) {
    std::size_t end = id.find('.', start);
    if (end == std::string::npos) end = id.size();
    if (end == start || std::isdigit(static_cast<unsigned char>(id[start]))) return false;
    for (std::size_t i = start; i < end; ++i) {
      unsigned char c = static_cast<unsigned char>(id[i]);
      if (!std::isalnum(c) && c != '_' && c != '-') return false;
    }
    ++elements;
    start = end + 1;
  }
  return elements >= 2;
}

bool isRestoreToken(const std::string& token) {
  if (token.empty() || token.size() > 512) return false;
  for (unsigned char c : token) {
    if (c <= ' ' || c >= 0x7f) return false;
  }
  return true;
}

PortalHost::PortalHost(PortalSettings settings, std::function<void(const std::string&)> say)
    : settings_(std::move(settings)), say_(std::move(say)) {}

GObjectOwned<GDBusConnection> PortalHost::busOffering(const char* interface) {
  GError* error = nullptr;
  GObjectOwned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (error) g_error_free(error);
  if (!bus) return nullptr;
  registerOnce(bus.get());
  if (!version(bus.get(), interface)) return nullptr;
  return bus;
}

std::optional<std::uint32_t> PortalHost::version(GDBusConnection* bus, const char* interface) {
  GError* error = nullptr;
  VariantOwned reply(g_dbus_connection_call_sync(
      bus, portalName, portalPath, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, "version"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, portalCallTimeoutMs, nullptr, &error));
  if (error) g_error_free(error);
  if (!reply) return std::nullopt;
  GVariant* inner = nullptr;
  g_variant_get(reply.get(), "(v)", &inner);
  VariantOwned value(inner);
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) return 0;
  return g_variant_get_uint32(value.get());
}

void PortalHost::registerOnce(GDBusConnection* bus) {
  if (std::exchange(asked_, true)) return;
  // Said when the portals are first used, not by every run that never uses them.
  if (!settings_.applicationId.empty() && !isApplicationId(settings_.applicationId)) {
    say_("QUORVEL_APP_ID is not an application id (the name of a .desktop file without \".desktop\", such as "
         "com.example.Notes); the portals are not told one");
    settings_.applicationId.clear();
  }
  if (!settings_.restoreToken.empty() && !isRestoreToken(settings_.restoreToken)) {
    say_("QUORVEL_RESTORE_TOKEN is not a restore token; the desktop asks the user again");
    settings_.restoreToken.clear();
  }
  if (settings_.applicationId.empty()) return;
  GError* error = nullptr;
  VariantOwned reply(g_dbus_connection_call_sync(
      bus, portalName, portalPath, "org.freedesktop.host.portal.Registry", "Register",
      g_variant_new("(sa{sv})", settings_.applicationId.c_str(), nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE,
      portalCallTimeoutMs, nullptr, &error));
  if (reply) {
    registration_ = Registration::Registered;
    return;
  }
  bool unknown = error && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
                           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN));
  registration_ = unknown ? Registration::Unsupported : Registration::Refused;
  if (registration_ == Registration::Refused) {
    std::string why = error && error->message ? error->message : "no answer";
    if (why.size() > 200) why.resize(200);
    for (char& c : why) {
      if (static_cast<unsigned char>(c) < ' ') c = ' ';  // one line on stderr, whatever the peer said
    }
    say_("the desktop portal did not take the application id " + settings_.applicationId + " (" + why +
         "); is there a " + settings_.applicationId + ".desktop file?");
  }
  if (error) g_error_free(error);
}

}  // namespace quorvel::platform::linuxdesktop
