#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/glib_owned.h"
#include "platform/linux/sway_tree.h"

namespace quorvel::platform::linuxdesktop {

/// Where KWin (Plasma on Wayland) shows each window, asked through its
/// scripting interface: for each ask a small fixed script is written to the
/// user's runtime folder, loaded, run and unloaded, and reports the window
/// list back by a D-Bus call only KWin's own connection is listened to on.
/// Nothing of the script stays in KWin or on disk between asks.
class KWinScripting {
 public:
  /// KWin on this session's bus, or null where it is not there (another
  /// compositor) or there is no private runtime folder for the script.
  static std::unique_ptr<KWinScripting> ofSession(std::chrono::milliseconds timeout);
  /// The same on a given bus connection.
  static std::unique_ptr<KWinScripting> ofBus(GObjectOwned<GDBusConnection> bus, std::chrono::milliseconds timeout);
  ~KWinScripting();
  KWinScripting(const KWinScripting&) = delete;
  KWinScripting& operator=(const KWinScripting&) = delete;

  /// The windows, or nothing when KWin did not answer within about
  /// `timeout` (each call is bounded by it; the unload that follows too).
  std::optional<std::vector<CompositorWindow>> askWindows(std::chrono::milliseconds timeout);

 private:
  KWinScripting(GObjectOwned<GDBusConnection> bus, std::string scriptPath, std::string script);
  bool listen();
  bool runScript(int id, int timeoutMs);
  void unload(int timeoutMs);
  static void onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GObjectOwned<GDBusConnection> bus_;
  MainContextOwned context_;
  guint registration_ = 0;
  std::string scriptPath_;
  std::string script_;
  std::string pluginName_;
  /// KWin's unique name while an ask waits: the only sender taken.
  std::string kwinName_;
  std::optional<std::string> report_;
  /// Plasma 6 serves a loaded script at /Scripting/Script<id>, 5 at /<id>.
  bool plasma5Paths_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
