#pragma once

#include "platform/accessibility.h"
#include "platform/run_loop.h"

namespace quorvel::platform::linuxdesktop {

/// Serves every accessibility call on the main thread: libatspi is not safe
/// to call from two threads, and the dictation helper asks from its command
/// reader while the main loop dispatches accessibility events.
class MainThreadAccessibility : public Accessibility {
 public:
  MainThreadAccessibility(Accessibility& inner, RunLoop& loop) : inner_(inner), loop_(loop) {}

  bool isProcessTrusted() override {
    return runOnMain<bool>(loop_, [this] { return inner_.isProcessTrusted(); });
  }
  std::optional<Unavailable> unavailable() override {
    return runOnMain<std::optional<Unavailable>>(loop_, [this] { return inner_.unavailable(); });
  }
  Element systemWideElement() override {
    return runOnMain<Element>(loop_, [this] { return inner_.systemWideElement(); });
  }
  Element applicationElement(Pid pid) override {
    return runOnMain<Element>(loop_, [this, pid] { return inner_.applicationElement(pid); });
  }
  void setMessagingTimeout(float seconds) override {
    runOnMain<bool>(loop_, [this, seconds] {
      inner_.setMessagingTimeout(seconds);
      return true;
    });
  }
  std::optional<AttributeValue> copyAttributeValue(const Element& element, Attribute attribute) override {
    if (loop_.isMainThread()) return inner_.copyAttributeValue(element, attribute);  // the observer's hot path
    return runOnMain<std::optional<AttributeValue>>(
        loop_, [&, this] { return inner_.copyAttributeValue(element, attribute); });
  }
  bool setAttributeValue(const Element& element, Attribute attribute, const AttributeValue& value) override {
    return runOnMain<bool>(loop_, [&, this] { return inner_.setAttributeValue(element, attribute, value); });
  }
  std::optional<bool> isAttributeSettable(const Element& element, Attribute attribute) override {
    return runOnMain<std::optional<bool>>(loop_, [&, this] { return inner_.isAttributeSettable(element, attribute); });
  }
  void watchTokens(const std::vector<std::string>& tokens) override {
    runOnMain<bool>(loop_, [&, this] {
      inner_.watchTokens(tokens);
      return true;
    });
  }
  void walksEveryPass(Pid pid) override {
    runOnMain<bool>(loop_, [&, this] {
      inner_.walksEveryPass(pid);
      return true;
    });
  }
  void keepFresh(const std::vector<Element>& elements) override {
    runOnMain<bool>(loop_, [&, this] {
      inner_.keepFresh(elements);
      return true;
    });
  }
  std::optional<std::uint64_t> subtreeStamp(const Element& element) override {
    return runOnMain<std::optional<std::uint64_t>>(loop_, [&, this] { return inner_.subtreeStamp(element); });
  }
  void passStarted() override {
    runOnMain<bool>(loop_, [this] {
      inner_.passStarted();
      return true;
    });
  }
  void passEnded() override {
    runOnMain<bool>(loop_, [this] {
      inner_.passEnded();
      return true;
    });
  }
  // Not through the main thread: it is the one that may be stuck.
  void abandonReads() override { inner_.abandonReads(); }
  bool mayHoldTheMainThread() override { return inner_.mayHoldTheMainThread(); }
  void restoreSettingsNow() override { inner_.restoreSettingsNow(); }
  std::unique_ptr<NotificationObserver> createObserver(Pid pid, NotificationCallback callback) override {
    return runOnMain<std::unique_ptr<NotificationObserver>>(
        loop_, [&, this] { return inner_.createObserver(pid, std::move(callback)); });
  }

 private:
  Accessibility& inner_;
  RunLoop& loop_;
};

}  // namespace quorvel::platform::linuxdesktop
