#pragma once

#include <set>
#include <string>

#include <atspi/atspi.h>

#include "platform/accessibility.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

/// Delivers the notifications of one application (matched by its bus name),
/// as the AT-SPI events Chromium sends for the changes each notification
/// stands for.
class AtspiObserver : public NotificationObserver {
 public:
  AtspiObserver(std::string busName, NotificationCallback callback)
      : busName_(std::move(busName)), callback_(std::move(callback)) {}
  ~AtspiObserver() override;
  AtspiObserver(const AtspiObserver&) = delete;
  AtspiObserver& operator=(const AtspiObserver&) = delete;

  bool addNotification(const Element&, Notification notification) override;
  void attachToMainRunLoop() override;

 private:
  static void deliver(AtspiEvent* event, void* data);

  std::string busName_;
  NotificationCallback callback_;
  std::set<std::string> types_;
  GObjectOwned<AtspiEventListener> listener_;
};

}  // namespace quorvel::platform::linuxdesktop
