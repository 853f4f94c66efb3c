#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/glib_owned.h"
#include "platform/linux/wayland/portal/portal_host.h"
#include "platform/refusal.h"
#include "platform/linux/wayland/pipe_writers.h"

namespace quorvel::platform::linuxdesktop {

/// A remote-desktop session through the desktop portal (GNOME, KDE): keys
/// posted as if typed, and the clipboard, after the user agrees in the
/// desktop's own dialog. Asked for once; asked again only after the desktop
/// ended a session the user had agreed to. Every call is bounded and none
/// waits for the user. Main thread.
class PortalRemoteDesktop {
 public:
  /// Null when the session bus has no portal with remote desktop (asked with
  /// a bounded call).
  static std::unique_ptr<PortalRemoteDesktop> create(PortalHost& host, std::function<void(const std::string&)> say);
  ~PortalRemoteDesktop();

  /// Asks for the session, unless one is asked for or running, or the user
  /// declined.
  void start();
  /// Whether the user agreed and keys can be posted.
  bool keyboard() const { return state_ == State::Started && keyboard_; }
  /// Whether the clipboard is shared with the session.
  bool clipboard() const { return state_ == State::Started && clipboard_; }
  /// Why keys or the clipboard cannot go through the session now: the
  /// desktop offers no clipboard here, the user has not answered or said no,
  /// the desktop ended it; none while it lets them.
  std::optional<Refusal> refusal(bool forClipboard) const;

  /// Posts one key by its kernel key code; false without a session. `answered`
  /// hears, once, whether the desktop took it (its call answered without
  /// error) or not, and may never hear when the portal is frozen.
  bool key(int code, bool down, std::function<void(bool taken)> answered);

  /// Offers a selection of these types as the clipboard; what a reader
  /// gets of each is asked of `bytesFor` when the reader asks.
  bool setSelection(const std::vector<std::string>& types);
  void onTransfer(std::function<std::optional<std::string>(const std::string& type)> bytesFor) {
    bytesFor_ = std::move(bytesFor);
  }
  /// Told the token each session the user agreed to hands back, which lets
  /// the next run start without the dialog (desktops whose portal keeps consent).
  void onConsentToken(std::function<void(const std::string&)> told) { consentToken_ = std::move(told); }
  /// Someone else now owns the clipboard.
  void onSelectionLost(std::function<void()> lost) { selectionLost_ = std::move(lost); }

 private:
  enum class State { Idle, Asking, Started, Declined };

  PortalRemoteDesktop(GDBusConnection* bus, bool clipboardOffered, bool persists, std::string restoreToken,
                      std::function<void(const std::string&)> say);
  void selectDevices();
  void begin();
  void started(GVariant* results);
  void ended();
  void failed(guint32 code);
  void transfer(const std::string& type, std::uint32_t serial);
  void writeDone(std::uint32_t serial, bool whole);
  std::string nextToken();
  static void signalled(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* signal, GVariant* parameters, gpointer data);

  GObjectOwned<GDBusConnection> bus_;
  bool clipboardOffered_;
  bool persists_;             // the portal keeps consent across runs (version 2 and later)
  std::string restoreToken_;  // the consent to start with, used once
  std::function<void(const std::string&)> consentToken_;
  std::function<void(const std::string&)> say_;
  State state_ = State::Idle;
  std::string session_;  // object path, once the desktop made it
  bool keyboard_ = false;
  bool clipboard_ = false;
  bool endedByDesktop_ = false;
  int earlyRetries_ = 0;  // sessions asked for again by themselves after a failed start  // from the desktop ending a session to the next one starting
  unsigned tokens_ = 0;
  std::vector<guint> subscriptions_;
  std::function<std::optional<std::string>(const std::string&)> bytesFor_;
  PipeWriters writers_;
  std::function<void()> selectionLost_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvel::platform::linuxdesktop
