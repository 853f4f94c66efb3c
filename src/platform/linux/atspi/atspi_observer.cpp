#include "platform/linux/atspi/atspi_observer.h"

#include "platform/linux/atspi/atspi_element.h"

namespace quorvel::platform::linuxdesktop {

AtspiObserver::~AtspiObserver() {
  if (!listener_) return;
  for (const auto& type : types_) atspi_event_listener_deregister(listener_.get(), type.c_str(), nullptr);
}

namespace {

// What Chromium sends for the changes each notification stands for.
constexpr std::pair<const char*, Notification> eventTypes[] = {
    {"object:text-changed", Notification::ValueChanged},
    {"object:property-change:accessible-name", Notification::ValueChanged},
    {"object:property-change:accessible-description", Notification::ValueChanged},
    {"object:children-changed", Notification::LiveRegionChanged},
    {"object:children-changed", Notification::LiveRegionCreated},
};

// The notification an event stands for (the first its type begins with).
Notification notificationOf(std::string_view type) {
  for (const auto& [prefix, notification] : eventTypes) {
    if (type.substr(0, std::string_view(prefix).size()) == prefix) return notification;
  }
  return Notification::ValueChanged;
}

}  // namespace

bool AtspiObserver::addNotification(const Element&, Notification notification) {
  for (const auto& [type, standsFor] : eventTypes) {
    if (standsFor == notification) types_.insert(type);
  }
  return true;
}

void AtspiObserver::attachToMainRunLoop() {
  if (listener_) return;
  listener_ = adoptObject(atspi_event_listener_new(&AtspiObserver::deliver, this, nullptr));
  for (const auto& type : types_) atspi_event_listener_register(listener_.get(), type.c_str(), nullptr);
}

void AtspiObserver::deliver(AtspiEvent* event, void* data) {
  auto* self = static_cast<AtspiObserver*>(data);
  if (event->source && busNameOf(event->source) == self->busName_) {
    g_object_ref(event->source);
    self->callback_(AtspiElement::adopt(event->source), notificationOf(event->type ? event->type : ""));
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace quorvel::platform::linuxdesktop
