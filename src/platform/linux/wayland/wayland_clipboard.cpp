#include "platform/linux/wayland/wayland_clipboard.h"

#include <unistd.h>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace quorvel::platform::linuxdesktop {

std::unique_ptr<WaylandClipboard> WaylandClipboard::create(WaylandConnection& connection, RunLoop& loop) {
  const auto* managerGlobal = connection.find(zwlr_data_control_manager_v1_interface.name);
  const auto* seatGlobal = connection.find(wl_seat_interface.name);
  if (!managerGlobal || !seatGlobal) return nullptr;
  auto* manager = static_cast<zwlr_data_control_manager_v1*>(
      connection.bind(*managerGlobal, &zwlr_data_control_manager_v1_interface, 2));
  auto* seat = static_cast<wl_seat*>(connection.bind(*seatGlobal, &wl_seat_interface, 1));
  return std::unique_ptr<WaylandClipboard>(new WaylandClipboard(connection, loop, manager, seat));
}

WaylandClipboard::WaylandClipboard(WaylandConnection& connection, RunLoop& loop,
                                   zwlr_data_control_manager_v1* manager, wl_seat* seat)
    : DeferredClipboard(loop), connection_(connection), manager_(manager), seat_(seat) {
  static const zwlr_data_control_device_v1_listener listener = {
      &WaylandClipboard::onDataOffer, &WaylandClipboard::onSelection, &WaylandClipboard::onFinished,
      &WaylandClipboard::onSelection,  // the primary selection's offers are dropped alike
  };
  device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
  zwlr_data_control_device_v1_add_listener(device_, &listener, this);
  connection_.flush();
}

WaylandClipboard::~WaylandClipboard() {
  if (source_) zwlr_data_control_source_v1_destroy(source_);
  if (primarySource_) zwlr_data_control_source_v1_destroy(primarySource_);
  if (device_) zwlr_data_control_device_v1_destroy(device_);
  zwlr_data_control_manager_v1_destroy(manager_);
  wl_seat_destroy(seat_);
  connection_.flush();
}

bool WaylandClipboard::offer(const ClipboardContent& content) {
  static const zwlr_data_control_source_v1_listener listener = {&WaylandClipboard::onSend,
                                                                &WaylandClipboard::onCancelled};
  zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager_);
  zwlr_data_control_source_v1_add_listener(source, &listener, this);
  for (const std::string& type : content.types()) zwlr_data_control_source_v1_offer(source, type.c_str());
  zwlr_data_control_device_v1_set_selection(device_, source);
  dropSource();
  source_ = source;
  connection_.flush();
  return true;
}

bool WaylandClipboard::offerAsPrimary() {
  if (!available() || !owned() || !source_) return false;
  static const zwlr_data_control_source_v1_listener listener = {&WaylandClipboard::onSend,
                                                                &WaylandClipboard::onCancelled};
  zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager_);
  zwlr_data_control_source_v1_add_listener(source, &listener, this);
  for (const std::string& type : offered().types()) zwlr_data_control_source_v1_offer(source, type.c_str());
  zwlr_data_control_device_v1_set_primary_selection(device_, source);
  if (primarySource_) zwlr_data_control_source_v1_destroy(primarySource_);
  primarySource_ = source;
  connection_.flush();
  return connection_.alive();
}

void WaylandClipboard::prepareForNewContents(bool currentHostOnly) {
  // The primary selection carries only what a paste offered it.
  if (primarySource_ && device_) {
    zwlr_data_control_device_v1_set_primary_selection(device_, nullptr);
    zwlr_data_control_source_v1_destroy(primarySource_);
    primarySource_ = nullptr;
    connection_.flush();
  }
  DeferredClipboard::prepareForNewContents(currentHostOnly);
}

void WaylandClipboard::dropSource() {
  if (source_) zwlr_data_control_source_v1_destroy(source_);
  source_ = nullptr;
}

void WaylandClipboard::onSend(void* data, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd) {
  auto* self = static_cast<WaylandClipboard*>(data);
  std::optional<std::string> bytes;
  if ((source == self->source_ || source == self->primarySource_) && type) bytes = self->offered().bytesFor(type);
  if (!bytes) {
    ::close(fd);
    return;
  }
  if (ClipboardContent::isTextType(type)) ++self->textReads_;
  self->writers_.write(fd, std::move(*bytes));
}

void WaylandClipboard::onCancelled(void* data, zwlr_data_control_source_v1* source) {
  auto* self = static_cast<WaylandClipboard*>(data);
  if (source == self->primarySource_) {
    zwlr_data_control_source_v1_destroy(source);
    self->primarySource_ = nullptr;
    return;
  }
  // Someone else took the clipboard: ours is gone, and so is its content.
  if (source == self->source_) {
    self->dropSource();
    self->lost();
  }
}

void WaylandClipboard::onDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {
  // Announced offers are named by the selection event that follows.
}

void WaylandClipboard::onSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  // The helper never reads the clipboard.
  if (offer) zwlr_data_control_offer_v1_destroy(offer);
}

void WaylandClipboard::onFinished(void* data, zwlr_data_control_device_v1* device) {
  auto* self = static_cast<WaylandClipboard*>(data);
  zwlr_data_control_device_v1_destroy(device);
  self->device_ = nullptr;
  self->dropSource();
  if (self->primarySource_) zwlr_data_control_source_v1_destroy(self->primarySource_);
  self->primarySource_ = nullptr;
  self->lost();
}

}  // namespace quorvel::platform::linuxdesktop
