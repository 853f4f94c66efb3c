#include "platform/linux/kwin_scripting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/kwin_window_report.h"

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr const char* kwinName = "org.kde.KWin";
constexpr const char* scriptingPath = "/Scripting";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";

constexpr const char* reportIntrospection =
    "<node><interface name='org.quorvel.KWinWindows'>"
    "<method name='Report'><arg type='s' name='windows' direction='in'/></method>"
    "</interface></node>";

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline, int atLeast = 1) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(left, atLeast));
}

VariantOwned call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
                  GVariant* parameters, const char* replyType, int timeoutMs, GErrorOwned* failure = nullptr) {
  GError* error = nullptr;
  VariantOwned reply(g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                 G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs,
                                                 nullptr, &error));
  if (failure) failure->reset(error);
  else if (error) g_error_free(error);
  return reply;
}

std::optional<std::string> ownerOf(GDBusConnection* bus, const char* name, int timeoutMs) {
  VariantOwned reply = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetNameOwner", g_variant_new("(s)", name), "(s)", timeoutMs);
  if (!reply) return std::nullopt;
  const gchar* owner = nullptr;
  g_variant_get(reply.get(), "(&s)", &owner);
  return std::string(owner);
}

// The runtime folder is the user's own (0700) by its definition; the script
// is written there and nowhere shared. Nothing when there is none.
std::optional<std::string> scriptPathIn(const char* runtime) {
  if (!runtime || runtime[0] != '/') return std::nullopt;
  struct stat folder {};
  if (::stat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid() ||
      (folder.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return std::string(runtime) + "/quorvel-kwin-" + std::to_string(::getpid()) + ".js";
}

bool writeScript(const std::string& path, const std::string& script) {
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // One left by a process of the same number that was killed in an ask.
    if (fd < 0 && attempt == 0) ::unlink(path.c_str());
  }
  if (fd < 0) return false;
  bool written = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  ::close(fd);
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace

std::unique_ptr<KWinScripting> KWinScripting::ofSession(std::chrono::milliseconds timeout) {
  GError* error = nullptr;
  GObjectOwned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (error) g_error_free(error);
  if (!bus) return nullptr;
  return ofBus(std::move(bus), timeout);
}

std::unique_ptr<KWinScripting> KWinScripting::ofBus(GObjectOwned<GDBusConnection> bus,
                                                    std::chrono::milliseconds timeout) {
  if (!ownerOf(bus.get(), kwinName, static_cast<int>(timeout.count()))) return nullptr;
  const char* self = g_dbus_connection_get_unique_name(bus.get());
  std::string script = kwinWindowScript(self ? self : "");
  std::optional<std::string> path = scriptPathIn(std::getenv("XDG_RUNTIME_DIR"));
  if (script.empty() || !path) return nullptr;
  std::unique_ptr<KWinScripting> scripting(new KWinScripting(std::move(bus), *path, std::move(script)));
  if (!scripting->listen()) return nullptr;
  return scripting;
}

KWinScripting::KWinScripting(GObjectOwned<GDBusConnection> bus, std::string scriptPath, std::string script)
    : bus_(std::move(bus)),
      context_(g_main_context_new()),
      scriptPath_(std::move(scriptPath)),
      script_(std::move(script)),
      pluginName_("quorvel-windows-" + std::to_string(::getpid())) {}

KWinScripting::~KWinScripting() {
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
  // Calls already queued for the object hold references to it; let them go.
  while (g_main_context_iteration(context_.get(), FALSE)) {
  }
}

bool KWinScripting::listen() {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(reportIntrospection, &error);
  if (error) g_error_free(error);
  if (!node) return false;
  static const GDBusInterfaceVTable vtable = {&KWinScripting::onCall, nullptr, nullptr, {}};
  // Calls to the object are dispatched in the context pushed here, which
  // only an ask runs: the caller's own loop never sees them.
  g_main_context_push_thread_default(context_.get());
  registration_ = g_dbus_connection_register_object(bus_.get(), kwinReportPath, node->interfaces[0], &vtable, this,
                                                    nullptr, &error);
  g_main_context_pop_thread_default(context_.get());
  g_dbus_node_info_unref(node);
  if (error) g_error_free(error);
  return registration_ != 0;
}

void KWinScripting::onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* scripting = static_cast<KWinScripting*>(self);
  // Only KWin, and only while an ask waits: any other caller could place
  // windows where they are not.
  if (scripting->kwinName_.empty() || !sender || scripting->kwinName_ != sender ||
      g_strcmp0(method, kwinReportMethod) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                               "not asked for");
    return;
  }
  const gchar* windows = nullptr;
  g_variant_get(parameters, "(&s)", &windows);
  scripting->report_ = windows;
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

bool KWinScripting::runScript(int id, int timeoutMs) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string path = plasma5Paths_ ? "/" : "/Scripting/Script";
    path += std::to_string(id);
    GErrorOwned error;
    VariantOwned reply = call(bus_.get(), kwinName_.c_str(), path.c_str(), "org.kde.kwin.Script", "run", nullptr, "()",
                              timeoutMs, &error);
    if (reply) return true;
    bool noSuchObject = error && (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                                  g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD));
    if (!noSuchObject) return false;
    plasma5Paths_ = !plasma5Paths_;
  }
  return false;
}

void KWinScripting::unload(int timeoutMs) {
  call(bus_.get(), kwinName_.c_str(), scriptingPath, scriptingInterface, "unloadScript",
       g_variant_new("(s)", pluginName_.c_str()), "(b)", timeoutMs);
}

std::optional<std::vector<CompositorWindow>> KWinScripting::askWindows(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  // A report of an earlier ask that came too late is not this one's.
  kwinName_.clear();
  while (g_main_context_iteration(context_.get(), FALSE)) {
  }
  report_.reset();
  std::optional<std::string> owner = ownerOf(bus_.get(), kwinName, millisecondsLeft(deadline));
  if (!owner) return std::nullopt;
  kwinName_ = *owner;
  // The file lives for one ask only (KWin reads it when the script runs): a
  // process that ends, as this one does, without running destructors
  // leaves nothing behind.
  if (!writeScript(scriptPath_, script_)) return std::nullopt;

  std::optional<int> id;
  for (int attempt = 0; attempt < 2 && !id; ++attempt) {
    VariantOwned reply = call(bus_.get(), kwinName_.c_str(), scriptingPath, scriptingInterface, "loadScript",
                              g_variant_new("(ss)", scriptPath_.c_str(), pluginName_.c_str()), "(i)",
                              millisecondsLeft(deadline));
    if (!reply) break;
    gint32 loaded = -1;
    g_variant_get(reply.get(), "(i)", &loaded);
    if (loaded >= 0) id = loaded;
    // Still loaded from an ask whose unload did not arrive.
    else if (attempt == 0) unload(millisecondsLeft(deadline, 50));
  }
  if (id && runScript(*id, millisecondsLeft(deadline))) {
    while (!report_ && Clock::now() < deadline) {
      GSource* wake = g_timeout_source_new(static_cast<guint>(millisecondsLeft(deadline)));
      g_source_set_callback(wake, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(wake, context_.get());
      g_main_context_iteration(context_.get(), TRUE);
      g_source_destroy(wake);
      g_source_unref(wake);
    }
  }
  if (id) unload(millisecondsLeft(deadline, 50));
  ::unlink(scriptPath_.c_str());
  kwinName_.clear();
  if (!report_) return std::nullopt;
  return windowsOfKWinReport(*report_);
}

}  // namespace quorvel::platform::linuxdesktop
