#include "platform/linux/wayland/portal/portal_shortcuts.h"

#include "platform/linux/wayland/portal/portal_request.h"
#include "platform/linux/wayland/portal/shortcut_outcome.h"

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* shortcutId = "trigger";
// How much of the desktop's description of a key is passed on.
constexpr std::size_t maxDescription = 100;

}  // namespace

std::unique_ptr<PortalShortcuts> PortalShortcuts::create(PortalHost& host,
                                                         std::function<void(const std::string&)> say) {
  auto bus = host.busOffering(shortcutsInterface);
  if (!bus) return nullptr;
  return std::unique_ptr<PortalShortcuts>(new PortalShortcuts(bus.release(), host, std::move(say)));
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus, PortalHost& host, std::function<void(const std::string&)> say)
    : bus_(bus), host_(host), say_(std::move(say)) {
  // The portal's own signals only: the bus resolves its name to its owner.
  activated_ = g_dbus_connection_signal_subscribe(bus_.get(), portalName, shortcutsInterface, "Activated", portalPath,
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &PortalShortcuts::signalled, this,
                                                  nullptr);
  deactivated_ = g_dbus_connection_signal_subscribe(bus_.get(), portalName, shortcutsInterface, "Deactivated",
                                                    portalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    &PortalShortcuts::signalled, this, nullptr);
}

PortalShortcuts::~PortalShortcuts() {
  *alive_ = false;
  closeSession();
  g_dbus_connection_signal_unsubscribe(bus_.get(), activated_);
  g_dbus_connection_signal_unsubscribe(bus_.get(), deactivated_);
}

std::string PortalShortcuts::nextToken() { return "quorvel_shortcuts" + std::to_string(++tokens_); }

void PortalShortcuts::bind(const std::string& trigger) {
  if (trigger.empty() || trigger == trigger_) return;
  trigger_ = trigger;
  // A session's shortcuts are bound once: a new trigger takes a new session.
  closeSession();
  ++generation_;
  createSession();
}

void PortalShortcuts::closeSession() {
  if (session_.empty()) return;
  closePortalSession(bus_.get(), session_);
  session_.clear();
}

void PortalShortcuts::request(const char* method, GVariant* parameters, const std::string& token,
                              std::function<void(guint32 code, GVariant* results)> done) {
  std::weak_ptr<bool> alive = alive_;
  unsigned generation = generation_;
  callPortalRequest(bus_.get(), shortcutsInterface, method, parameters, token,
                    [this, alive, generation, done = std::move(done)](guint32 code, GVariant* results) {
                      auto still = alive.lock();
                      if (!still || !*still || generation != generation_) return;
                      done(code, results);
                    });
}

void PortalShortcuts::createSession() {
  std::string token = nextToken();
  GVariantBuilder options;
  startPortalOptions(&options, token);
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(nextToken().c_str()));
  request("CreateSession", g_variant_new("(a{sv})", &options), token, [this](guint32 code, GVariant* results) {
    const gchar* handle = nullptr;
    // A string as the portal documents it; some portals send an object path.
    if (code != portalSuccess || (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
                                  !g_variant_lookup(results, "session_handle", "&o", &handle))) {
      return bound(code == portalSuccess ? portalFailed : code, results);
    }
    session_ = handle;
    bindShortcut();
  });
}

void PortalShortcuts::bindShortcut() {
  std::string token = nextToken();
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string("Start and stop dictation"));
  g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger_.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", shortcutId, &properties);
  GVariantBuilder options;
  startPortalOptions(&options, token);
  request("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), token,
          [this](guint32 code, GVariant* results) { bound(code, results); });
}

void PortalShortcuts::bound(guint32 code, GVariant* results) {
  // The trigger as the results list it, whatever the code says.
  std::optional<std::string> description;
  VariantOwned list(g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
  if (list) {
    GVariantIter iter;
    g_variant_iter_init(&iter, list.get());
    const gchar* id = nullptr;
    GVariant* props = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &props)) {
      VariantOwned owned(props);
      if (std::string(id) != shortcutId || description) continue;
      const gchar* text = nullptr;
      description = g_variant_lookup(props, "trigger_description", "&s", &text) && text ? text : "";
      if (description->size() > maxDescription) {
        // Cut before a character, not inside one.
        std::size_t cut = maxDescription;
        while (cut > 0 && (static_cast<unsigned char>((*description)[cut]) & 0xC0) == 0x80) --cut;
        description->resize(cut);
      }
    }
  }
  bool idTold = host_.registration() == PortalHost::Registration::Registered;
  TriggerBinding::Outcome outcome = bindingOutcome(code, description, idTold);
  switch (outcome) {
    case TriggerBinding::Outcome::Bound:
      break;
    case TriggerBinding::Outcome::BoundWithoutKey:
      say_("the desktop bound the trigger as a global shortcut with no key (is " + trigger_ +
           " taken by another program?); choose one in the desktop's keyboard shortcut settings");
      break;
    case TriggerBinding::Outcome::NoApplicationId:
      say_("the desktop binds global shortcuts only for an application it knows: the host sets QUORVEL_APP_ID to "
           "the name of its .desktop file");
      break;
    case TriggerBinding::Outcome::Declined:
      say_("the desktop's global shortcut for the trigger was declined");
      break;
    case TriggerBinding::Outcome::Refused:
      say_("the desktop could not bind the trigger as a global shortcut");
      break;
  }
  if (binding_) binding_(outcome, description.value_or(""));
}

void PortalShortcuts::signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalShortcuts*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  if (self->session_.empty() || self->session_ != session || std::string(id) != shortcutId) return;
  if (self->key_) self->key_(std::string(signal) == "Activated");
}

}  // namespace quorvel::platform::linuxdesktop
