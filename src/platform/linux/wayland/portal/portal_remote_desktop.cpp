#include "platform/linux/wayland/portal/portal_remote_desktop.h"

#include <gio/gunixfdlist.h>

#include "platform/linux/wayland/portal/portal_request.h"

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr const char* remoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* clipboardInterface = "org.freedesktop.portal.Clipboard";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";
constexpr guint32 keyboardDevice = 1;

void callPortal(GDBusConnection* bus, const char* interface, const char* method, GVariant* parameters) {
  g_dbus_connection_call(bus, portalName, portalPath, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                         portalCallTimeoutMs, nullptr, nullptr, nullptr);
}

}  // namespace

std::unique_ptr<PortalRemoteDesktop> PortalRemoteDesktop::create(PortalHost& host,
                                                                 std::function<void(const std::string&)> say) {
  auto bus = host.busOffering(remoteDesktopInterface);
  if (!bus) return nullptr;
  bool clipboard = host.version(bus.get(), clipboardInterface).has_value();
  bool persists = host.version(bus.get(), remoteDesktopInterface).value_or(0) >= 2;
  return std::unique_ptr<PortalRemoteDesktop>(
      new PortalRemoteDesktop(bus.release(), clipboard, persists, host.settings().restoreToken, std::move(say)));
}

PortalRemoteDesktop::PortalRemoteDesktop(GDBusConnection* bus, bool clipboardOffered, bool persists,
                                         std::string restoreToken, std::function<void(const std::string&)> say)
    : bus_(bus),
      clipboardOffered_(clipboardOffered),
      persists_(persists),
      restoreToken_(std::move(restoreToken)),
      say_(std::move(say)) {
  // The portal's own signals only: the bus resolves its name to its owner.
  const std::pair<const char*, const char*> signals[] = {{sessionInterface, "Closed"},
                                                         {clipboardInterface, "SelectionTransfer"},
                                                         {clipboardInterface, "SelectionOwnerChanged"}};
  for (const auto& [interface, name] : signals) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(bus_.get(), portalName, interface, name, nullptr,
                                                                nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                &PortalRemoteDesktop::signalled, this, nullptr));
  }
}

PortalRemoteDesktop::~PortalRemoteDesktop() {
  *alive_ = false;
  for (guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
  if (!session_.empty()) {
    closePortalSession(bus_.get(), session_);
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }
}

std::string PortalRemoteDesktop::nextToken() { return "quorvel_remote" + std::to_string(++tokens_); }

void PortalRemoteDesktop::start() {
  if (state_ != State::Idle) return;
  state_ = State::Asking;
  std::string token = nextToken();
  GVariantBuilder options;
  startPortalOptions(&options, token);
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(nextToken().c_str()));
  std::weak_ptr<bool> alive = alive_;
  callPortalRequest(bus_.get(), remoteDesktopInterface, "CreateSession", g_variant_new("(a{sv})", &options), token,
                    [this, alive](guint32 code, GVariant* results) {
                      if (auto still = alive.lock(); !still || !*still) return;
                      const gchar* handle = nullptr;
                      // A string as the portal documents it; some portals send an object path.
                      if (code == portalSuccess && !g_variant_lookup(results, "session_handle", "&s", &handle) &&
                          !g_variant_lookup(results, "session_handle", "&o", &handle)) {
                        code = portalFailed;
                      }
                      if (code == portalSuccess && g_variant_is_object_path(handle)) {
                        session_ = handle;
                        selectDevices();
                      } else {
                        failed(code == portalSuccess ? portalFailed : code);
                      }
                    });
}

void PortalRemoteDesktop::selectDevices() {
  std::string token = nextToken();
  GVariantBuilder options;
  startPortalOptions(&options, token);
  g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(keyboardDevice));
  if (persists_) {
    // Kept until the user revokes it; the host keeps the token, not us.
    g_variant_builder_add(&options, "{sv}", "persist_mode", g_variant_new_uint32(2));
    if (!restoreToken_.empty()) {
      g_variant_builder_add(&options, "{sv}", "restore_token", g_variant_new_string(restoreToken_.c_str()));
      restoreToken_.clear();  // a token starts one session; each start hands a new one
    }
  }
  std::weak_ptr<bool> alive = alive_;
  callPortalRequest(bus_.get(), remoteDesktopInterface, "SelectDevices",
                    g_variant_new("(oa{sv})", session_.c_str(), &options), token,
                    [this, alive](guint32 code, GVariant*) {
                      if (auto still = alive.lock(); !still || !*still) return;
                      if (code != portalSuccess) return failed(code);
                      if (!clipboardOffered_) return begin();
                      // The clipboard is asked for before the session starts, and
                      // the start waits for its answer: a session restored from a
                      // token starts at once, and without the clipboard when the
                      // portal had not yet taken the request.
                      using Alive = std::weak_ptr<bool>;
                      g_dbus_connection_call(
                          bus_.get(), portalName, portalPath, clipboardInterface, "RequestClipboard",
                          g_variant_new("(oa{sv})", session_.c_str(), nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE,
                          portalCallTimeoutMs, nullptr,
                          [](GObject* source, GAsyncResult* result, gpointer data) {
                            std::unique_ptr<std::pair<PortalRemoteDesktop*, Alive>> self(
                                static_cast<std::pair<PortalRemoteDesktop*, Alive>*>(data));
                            GError* error = nullptr;
                            VariantOwned reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
                            if (error) g_error_free(error);  // the session goes on without the clipboard
                            if (auto still = self->second.lock(); still && *still) self->first->begin();
                          },
                          new std::pair<PortalRemoteDesktop*, Alive>(this, alive_));
                    });
}

void PortalRemoteDesktop::begin() {
  std::string token = nextToken();
  GVariantBuilder options;
  startPortalOptions(&options, token);
  std::weak_ptr<bool> alive = alive_;
  // The desktop asks the user here; the answer may take as long as they do.
  callPortalRequest(bus_.get(), remoteDesktopInterface, "Start",
                    g_variant_new("(osa{sv})", session_.c_str(), "", &options), token,
                    [this, alive](guint32 code, GVariant* results) {
                      if (auto still = alive.lock(); !still || !*still) return;
                      if (code != portalSuccess) return failed(code);
                      started(results);
                    });
}

void PortalRemoteDesktop::started(GVariant* results) {
  guint32 devices = 0;
  gboolean clipboard = FALSE;
  g_variant_lookup(results, "devices", "u", &devices);
  g_variant_lookup(results, "clipboard_enabled", "b", &clipboard);
  const gchar* token = nullptr;
  if (g_variant_lookup(results, "restore_token", "&s", &token) && token && consentToken_ &&
      isRestoreToken(token)) {
    consentToken_(token);
  }
  state_ = State::Started;
  endedByDesktop_ = false;
  earlyRetries_ = 0;
  keyboard_ = (devices & keyboardDevice) != 0;
  clipboard_ = clipboard;
  if (!keyboard_) say_("the desktop's remote-desktop session has no keyboard: the paste chord cannot be typed");
}

std::optional<Refusal> PortalRemoteDesktop::refusal(bool forClipboard) const {
  if (forClipboard && !clipboardOffered_) return Refusal::Unsupported;
  switch (state_) {
    case State::Declined:
      return Refusal::Declined;
    case State::Started:
      if (forClipboard ? clipboard_ : keyboard_) return std::nullopt;
      return Refusal::Unsupported;  // the desktop started the session without it
    case State::Idle:
    case State::Asking:
      return endedByDesktop_ ? Refusal::SessionEnded : Refusal::ConsentPending;
  }
  return std::nullopt;
}

void PortalRemoteDesktop::failed(guint32 code) {
  if (!session_.empty()) {
    closePortalSession(bus_.get(), session_);
    session_.clear();
  }
  if (code == portalDeclined) {
    state_ = State::Declined;
    say_("remote interaction was declined in the desktop's dialog: dictated text is not pasted into Wayland "
         "applications; start the helper again to be asked again");
  } else {
    state_ = State::Idle;  // asked again on the next use, and soon
    if (earlyRetries_ == 0) {
      say_("the desktop could not start a remote-desktop session for posting keys and the clipboard");
    }
    // KDE 5.27 refuses a session asked for right after its portal started
    // and grants one two seconds later: ask again then, a few times.
    if (earlyRetries_ < 3) {
      ++earlyRetries_;
      using Retry = std::pair<PortalRemoteDesktop*, std::weak_ptr<bool>>;
      g_timeout_add_full(
          G_PRIORITY_DEFAULT, 2000,
          [](gpointer data) -> gboolean {
            auto* retry = static_cast<Retry*>(data);
            if (auto still = retry->second.lock(); still && *still) retry->first->start();
            return G_SOURCE_REMOVE;
          },
          new Retry(this, alive_), [](gpointer data) { delete static_cast<Retry*>(data); });
    }
  }
}

void PortalRemoteDesktop::ended() {
  state_ = State::Idle;
  endedByDesktop_ = true;
  session_.clear();
  keyboard_ = clipboard_ = false;
  say_("the desktop ended the remote-desktop session; it is asked for again on the next use");
  if (selectionLost_) selectionLost_();
}

bool PortalRemoteDesktop::key(int code, bool down, std::function<void(bool taken)> answered) {
  if (!keyboard()) return false;
  using Answered = std::function<void(bool)>;
  g_dbus_connection_call(
      bus_.get(), portalName, portalPath, remoteDesktopInterface, "NotifyKeyboardKeycode",
      g_variant_new("(oa{sv}iu)", session_.c_str(), nullptr, code, down ? 1u : 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
      portalCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Answered> answered(static_cast<Answered*>(data));
        GError* error = nullptr;
        VariantOwned reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
        if (error) g_error_free(error);
        if (*answered) (*answered)(reply != nullptr);
      },
      new Answered(std::move(answered)));
  return true;
}

bool PortalRemoteDesktop::setSelection(const std::vector<std::string>& types) {
  if (!clipboard()) return false;
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE_STRING_ARRAY);
  for (const std::string& type : types) g_variant_builder_add(&names, "s", type.c_str());
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "mime_types", g_variant_builder_end(&names));
  callPortal(bus_.get(), clipboardInterface, "SetSelection", g_variant_new("(oa{sv})", session_.c_str(), &options));
  return true;
}

void PortalRemoteDesktop::transfer(const std::string& type, std::uint32_t serial) {
  std::optional<std::string> bytes = bytesFor_ ? bytesFor_(type) : std::nullopt;
  if (!bytes) return writeDone(serial, false);
  struct Transfer {
    PortalRemoteDesktop* self;
    std::weak_ptr<bool> alive;
    std::uint32_t serial;
    std::string bytes;
  };
  // The desktop hands over the reader's pipe.
  g_dbus_connection_call_with_unix_fd_list(
      bus_.get(), portalName, portalPath, clipboardInterface, "SelectionWrite",
      g_variant_new("(ou)", session_.c_str(), serial), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
      portalCallTimeoutMs, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Transfer> t(static_cast<Transfer*>(data));
        GUnixFDList* fds = nullptr;
        GError* error = nullptr;
        VariantOwned reply(
            g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error));
        GObjectOwned<GUnixFDList> owned(fds);
        if (error) g_error_free(error);
        auto still = t->alive.lock();
        if (!still || !*still) return;
        int fd = -1;
        if (reply && fds) {
          gint32 index = -1;
          g_variant_get(reply.get(), "(h)", &index);
          if (index >= 0 && index < g_unix_fd_list_get_length(fds)) fd = g_unix_fd_list_get(fds, index, nullptr);
        }
        if (fd < 0) return t->self->writeDone(t->serial, false);
        PortalRemoteDesktop* self = t->self;
        std::weak_ptr<bool> alive = t->alive;
        std::uint32_t serial = t->serial;
        self->writers_.write(fd, std::move(t->bytes), [self, alive, serial](bool whole) {
          if (auto still = alive.lock(); still && *still) self->writeDone(serial, whole);
        });
      },
      new Transfer{this, alive_, serial, std::move(*bytes)});
}

void PortalRemoteDesktop::writeDone(std::uint32_t serial, bool whole) {
  if (session_.empty()) return;
  callPortal(bus_.get(), clipboardInterface, "SelectionWriteDone",
             g_variant_new("(oub)", session_.c_str(), serial, whole ? TRUE : FALSE));
}

void PortalRemoteDesktop::signalled(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                                    const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalRemoteDesktop*>(data);
  if (self->session_.empty()) return;
  std::string name = signal;
  if (std::string(interface) == sessionInterface) {
    if (name == "Closed" && self->session_ == path) self->ended();
    return;
  }
  if (name == "SelectionTransfer" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osu)"))) {
    const gchar* session = nullptr;
    const gchar* type = nullptr;
    guint32 serial = 0;
    g_variant_get(parameters, "(&o&su)", &session, &type, &serial);
    if (self->session_ == session && self->clipboard()) self->transfer(type, serial);
  } else if (name == "SelectionOwnerChanged" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa{sv})"))) {
    const gchar* session = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&o@a{sv})", &session, &options);
    VariantOwned owned(options);
    gboolean ours = TRUE;
    if (self->session_ == session && g_variant_lookup(options, "session_is_owner", "b", &ours) && !ours &&
        self->selectionLost_) {
      self->selectionLost_();
    }
  }
}

}  // namespace quorvel::platform::linuxdesktop
