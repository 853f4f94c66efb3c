#pragma once

#include "platform/linux/wayland/deferred_clipboard.h"
#include "platform/linux/wayland/portal/portal_remote_desktop.h"

namespace quorvel::platform::linuxdesktop {

/// The clipboard shared with the desktop's remote-desktop session, once the
/// user agreed to it. Main thread.
class PortalClipboard : public DeferredClipboard {
 public:
  PortalClipboard(PortalRemoteDesktop& remote, RunLoop& loop) : DeferredClipboard(loop), remote_(remote) {
    remote_.onTransfer([this](const std::string& type) -> std::optional<std::string> {
      if (!owned()) return std::nullopt;
      return offered().bytesFor(type);
    });
    remote_.onSelectionLost([this] { lost(); });
  }
  ~PortalClipboard() override {
    remote_.onTransfer({});
    remote_.onSelectionLost({});
  }

  /// Whether the desktop shares its clipboard now.
  bool available() override { return remote_.clipboard(); }

 protected:
  bool offer(const ClipboardContent& content) override { return remote_.setSelection(content.types()); }

 private:
  PortalRemoteDesktop& remote_;
};

}  // namespace quorvel::platform::linuxdesktop
