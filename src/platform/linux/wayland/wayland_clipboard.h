#pragma once

#include <memory>

#include "platform/linux/wayland/deferred_clipboard.h"
#include "platform/linux/wayland/pipe_writers.h"
#include "platform/linux/wayland/wayland_connection.h"
#include "platform/run_loop.h"

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;
struct zwlr_data_control_offer_v1;
struct wl_seat;

namespace quorvel::platform::linuxdesktop {

/// The clipboard of a wlroots compositor through its data-control protocol,
/// which lets a client without a focused window own the selection, served
/// for as long as nobody else takes it. Main thread.
class WaylandClipboard : public DeferredClipboard {
 public:
  /// Null when the compositor offers no data control (or no seat).
  static std::unique_ptr<WaylandClipboard> create(WaylandConnection& connection, RunLoop& loop);
  ~WaylandClipboard() override;
  bool offerAsPrimary() override;
  std::optional<std::uint64_t> textReads() override { return textReads_; }
  void prepareForNewContents(bool currentHostOnly) override;

 protected:
  bool available() override { return device_ && connection_.alive(); }
  bool offer(const ClipboardContent& content) override;

 private:
  WaylandClipboard(WaylandConnection& connection, RunLoop& loop, zwlr_data_control_manager_v1* manager,
                   wl_seat* seat);
  void dropSource();

  static void onSend(void* data, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd);
  static void onCancelled(void* data, zwlr_data_control_source_v1* source);
  static void onDataOffer(void* data, zwlr_data_control_device_v1* device, zwlr_data_control_offer_v1* offer);
  static void onSelection(void* data, zwlr_data_control_device_v1* device, zwlr_data_control_offer_v1* offer);
  static void onFinished(void* data, zwlr_data_control_device_v1* device);

  WaylandConnection& connection_;
  zwlr_data_control_manager_v1* manager_;
  wl_seat* seat_;
  zwlr_data_control_device_v1* device_ = nullptr;
  zwlr_data_control_source_v1* source_ = nullptr;  // ours, while it is the selection
  zwlr_data_control_source_v1* primarySource_ = nullptr;  // the same content, while it is the primary selection
  PipeWriters writers_;
  std::uint64_t textReads_ = 0;
};

}  // namespace quorvel::platform::linuxdesktop
