#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/linux/wayland_connection.h"
#include "platform/run_loop.h"

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;
struct zwlr_data_control_offer_v1;
struct wl_seat;

namespace quorvel::platform::linuxdesktop {

/// The clipboard of a wlroots compositor through its data-control protocol,
/// which lets a client without a focused window own the selection: UTF-8
/// text under the usual text types, marked as a secret for clipboard managers
/// when asked to conceal it, served for as long as nobody else takes it.
///
/// A selection's types cannot change once it is set, and a clipboard
/// manager reads it at once, so the content is handed to the compositor only
/// when the caller is done describing it: on the next turn of the main loop.
/// Main thread.
class WaylandClipboard : public Clipboard {
 public:
  /// Null when the compositor offers no data control (or no seat).
  static std::unique_ptr<WaylandClipboard> create(WaylandConnection& connection, RunLoop& loop);
  ~WaylandClipboard() override;

  void prepareForNewContents(bool currentHostOnly) override;
  bool setString(std::string_view text) override;
  bool setData(std::string_view data, std::string_view type) override;

  /// Whether a selection of ours is the clipboard now (for tests and `missing`).
  bool owned() const { return source_ != nullptr; }

 private:
  struct Content {
    std::string text;
    bool secret = false;
    std::map<std::string, std::string> extra;  // further types
  };
  struct Writer;  // one transfer to a reader's pipe

  WaylandClipboard(WaylandConnection& connection, RunLoop& loop, zwlr_data_control_manager_v1* manager,
                   wl_seat* seat);
  void commit();
  void send(const std::string& type, int fd);
  void dropSource();
  std::optional<std::string> bytesFor(const std::string& type) const;

  static void onSend(void* data, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd);
  static void onCancelled(void* data, zwlr_data_control_source_v1* source);
  static void onDataOffer(void* data, zwlr_data_control_device_v1* device, zwlr_data_control_offer_v1* offer);
  static void onSelection(void* data, zwlr_data_control_device_v1* device, zwlr_data_control_offer_v1* offer);
  static void onFinished(void* data, zwlr_data_control_device_v1* device);

  WaylandConnection& connection_;
  RunLoop& loop_;
  zwlr_data_control_manager_v1* manager_;
  wl_seat* seat_;
  zwlr_data_control_device_v1* device_ = nullptr;
  zwlr_data_control_source_v1* source_ = nullptr;  // ours, while it is the selection
  Content content_;  // what source_ serves
  std::optional<Content> pending_;
  std::vector<std::unique_ptr<Writer>> writers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvel::platform::linuxdesktop
