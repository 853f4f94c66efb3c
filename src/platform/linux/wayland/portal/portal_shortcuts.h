#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/linux/glib_owned.h"
#include "platform/linux/wayland/portal/portal_host.h"

namespace quorvel::platform::linuxdesktop {

/// One key through the desktop portal's global shortcuts, where the desktop
/// offers them (GNOME, KDE, and others with a portal backend that has them):
/// the desktop binds the key (it may ask the user to agree, and the user may
/// choose another), takes it away from applications, and tells when it is
/// pressed and released. Only signals from the portal itself, for our
/// session, count. Main thread.
class PortalShortcuts {
 public:
  /// Null when the session bus has no portal with global shortcuts (asked
  /// with a bounded call).
  static std::unique_ptr<PortalShortcuts> create(PortalHost& host, std::function<void(const std::string&)> say);
  ~PortalShortcuts();

  /// Binds `trigger` (in the shortcut notation: "F8", "CTRL+space") as the
  /// one shortcut, in a new session (ending an earlier one).
  void bind(const std::string& trigger);
  /// Called with true when the shortcut is pressed, false when released.
  void onKey(std::function<void(bool down)> key) { key_ = std::move(key); }
  /// Called once per binding with what the desktop made of it and the key
  /// as it describes it.
  void onBinding(std::function<void(TriggerBinding::Outcome, const std::string& shortcut)> told) {
    binding_ = std::move(told);
  }

 private:
  PortalShortcuts(GDBusConnection* bus, PortalHost& host, std::function<void(const std::string&)> say);
  /// Calls a portal method that answers through a Request object; `done`
  /// gets the code and the results, unless a newer binding began meanwhile.
  void request(const char* method, GVariant* parameters, const std::string& token,
               std::function<void(guint32 code, GVariant* results)> done);
  void bound(guint32 code, GVariant* results);
  void createSession();
  void bindShortcut();
  void closeSession();
  std::string nextToken();
  static void signalled(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* signal, GVariant* parameters, gpointer data);

  GObjectOwned<GDBusConnection> bus_;
  PortalHost& host_;
  std::function<void(const std::string&)> say_;
  std::function<void(bool)> key_;
  std::function<void(TriggerBinding::Outcome, const std::string&)> binding_;
  std::string trigger_;
  std::string session_;  // object path, once the desktop made it
  unsigned generation_ = 0;  // answers for an older session are ignored
  unsigned tokens_ = 0;
  guint activated_ = 0, deactivated_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvel::platform::linuxdesktop
