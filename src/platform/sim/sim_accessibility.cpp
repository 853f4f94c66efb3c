#include "platform/sim/sim_accessibility.h"

#include <bitset>

namespace quorvel::sim {
namespace {

class SimObserver : public platform::NotificationObserver {
 public:
  SimObserver(SimDesktop& desktop, platform::Pid pid, platform::NotificationCallback callback)
      : desktop_(desktop), pid_(pid), callback_(std::move(callback)) {}
  ~SimObserver() override {
    if (subscription_) desktop_.unsubscribe(subscription_);
  }

  bool addNotification(const platform::Element& element, platform::Notification notification) override {
    auto node = nodeOf(element);
    if (!node || !node->alive) return false;
    wanted_->set(static_cast<std::size_t>(notification));
    return true;
  }

  void attachToMainRunLoop() override {
    if (subscription_) return;
    auto wanted = wanted_;
    subscription_ = desktop_.subscribe(
        {pid_, [wanted](platform::Notification notification) { return wanted->test(static_cast<std::size_t>(notification)); },
         callback_});
  }

 private:
  SimDesktop& desktop_;
  platform::Pid pid_;
  platform::NotificationCallback callback_;
  using Wanted = std::bitset<platform::notificationCount>;
  std::shared_ptr<Wanted> wanted_ = std::make_shared<Wanted>();
  std::uint64_t subscription_ = 0;
};

}  // namespace

std::unique_ptr<platform::NotificationObserver> SimAccessibility::createObserver(
    platform::Pid pid, platform::NotificationCallback callback) {
  auto app = desktop_.applicationByPid(pid);
  if (!app || app->application->observerFails) return nullptr;
  return std::make_unique<SimObserver>(desktop_, pid, std::move(callback));
}

}  // namespace quorvel::sim
