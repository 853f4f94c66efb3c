#include "platform/linux/atspi/atspi_observer.h"

#include "platform/linux/atspi/atspi_element.h"

namespace quorvel::platform::linuxdesktop {

AtspiObserver::~AtspiObserver() {
  if (!listener_) return;
  for (const auto& type : types_) atspi_event_listener_deregister(listener_.get(), type.c_str(), nullptr);
}

bool AtspiObserver::addNotification(const Element&, std::string_view name) {
  // What Chromium sends for the changes each macOS notification stands for.
  if (name == "AXValueChanged") {
    types_.insert("object:text-changed");
    types_.insert("object:property-change:accessible-name");
    types_.insert("object:property-change:accessible-description");
  } else if (name == "AXLiveRegionChanged" || name == "AXLiveRegionCreated") {
    types_.insert("object:children-changed");
  } else {
    return false;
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
    self->callback_(AtspiElement::adopt(event->source), event->type ? event->type : "");
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace quorvel::platform::linuxdesktop
