#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/attribute.h"
#include "platform/attribute_value.h"
#include "platform/element.h"
#include "platform/pid.h"
#include "platform/unavailable.h"

namespace quorvel::platform {

/// Delivers the notifications of one application. Created for a pid, then told
/// which notifications to deliver and attached to the main run loop.
class NotificationObserver {
 public:
  virtual ~NotificationObserver() = default;
  /// Registers one notification on an element (the application element).
  virtual bool addNotification(const Element& element, Notification notification) = 0;
  /// From now on the callback runs on the main thread, from the main run loop.
  virtual void attachToMainRunLoop() = 0;
};

/// Called with the element that posted and what it posted.
using NotificationCallback = std::function<void(const Element&, Notification)>;

/// The accessibility interface of the desktop: element attributes, application
/// and system-wide elements, the trust check, timeouts and notifications.
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  /// Whether this process may use the accessibility interface.
  virtual bool isProcessTrusted() = 0;
  /// Why the interface cannot be reached at all, when the cause is not a
  /// permission the user can grant (no desktop session); none otherwise.
  virtual std::optional<Unavailable> unavailable() { return std::nullopt; }
  virtual Element systemWideElement() = 0;
  /// The application element of a process; never fails (reads on it may).
  virtual Element applicationElement(Pid pid) = 0;
  /// Bounds every later request of the process (set on the system-wide element).
  virtual void setMessagingTimeout(float seconds) = 0;

  /// Reads one attribute. No value means the read failed for any reason
  /// (no such attribute, no value, timeout, stale element).
  virtual std::optional<AttributeValue> copyAttributeValue(const Element& element, Attribute attribute) = 0;
  /// Writes one attribute; true when the platform accepted it.
  virtual bool setAttributeValue(const Element& element, Attribute attribute, const AttributeValue& value) = 0;
  /// Whether the attribute can be written; no value when the question fails.
  virtual std::optional<bool> isAttributeSettable(const Element& element, Attribute attribute) = 0;

  /// The class names and DOM ids the logic looks for. A backend that keeps
  /// what it read may watch elements carrying them (and their surroundings)
  /// more closely; answers never depend on it.
  virtual void watchTokens(const std::vector<std::string>& /*tokens*/) {}
  /// Elements the logic will look at closely in the next passes (the name
  /// labels of whoever is speaking or was just heard). A backend that keeps
  /// what it read keeps their class lists and ids, and those of everything
  /// above them, current on every pass; answers never depend on it.
  virtual void keepFresh(const std::vector<Element>& /*elements*/) {}
  /// The logic walks this application's windows on every pass (a browser
  /// searched for a call page it may not show): a backend that keeps what it
  /// read keeps this application's elements, as it keeps those of an
  /// application watched for notifications, so that `subtreeStamp` can tell
  /// nothing changed there. Answers never depend on it.
  virtual void walksEveryPass(Pid /*pid*/) {}
  /// A number that changes whenever a read of this element, or of anything
  /// below it, could answer differently than before; none when the backend
  /// cannot tell. A walk may reuse what it found below an element whose
  /// number is the same as when it last walked there.
  virtual std::optional<std::uint64_t> subtreeStamp(const Element& /*element*/) { return std::nullopt; }

  /// A scan pass (or a diagnostic walk) begins: knowledge that holds for one
  /// pass only, such as which applications did not answer in time, is dropped.
  virtual void passStarted() {}
  /// A scan pass has written its lines: a backend may now do what no pass
  /// should wait for (reading again what it keeps, for the next pass).
  virtual void passEnded() {}
  /// The process is ending: from now on every read fails at once, so that a
  /// walk in progress finishes without waiting on anyone. Callable from any
  /// thread.
  virtual void abandonReads() {}
  /// Whether a library of this backend can keep the main thread from an
  /// ending (a peer that misbehaves holds it inside the library): an ending
  /// asked for is then forced after a grace, with restoreSettingsNow.
  virtual bool mayHoldTheMainThread() { return false; }
  /// The orderly ending cannot run: puts back at once the session settings
  /// this process switched on (what reverting every application would put
  /// back). Callable from any thread, while the main thread is anywhere.
  virtual void restoreSettingsNow() {}

  /// An observer for the notifications of one process, or none on failure.
  virtual std::unique_ptr<NotificationObserver> createObserver(Pid pid,
                                                               NotificationCallback callback) = 0;
};

}  // namespace quorvel::platform
