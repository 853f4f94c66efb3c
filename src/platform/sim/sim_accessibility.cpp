#include "platform/sim/sim_accessibility.h"

#include <set>

namespace quorvel::sim {
namespace {

class SimObserver : public platform::NotificationObserver {
 public:
  SimObserver(SimDesktop& desktop, platform::Pid pid, platform::NotificationCallback callback)
      : desktop_(desktop), pid_(pid), callback_(std::move(callback)) {}
  ~SimObserver() override {
    if (subscription_) desktop_.unsubscribe(subscription_);
  }

  bool addNotification(const platform::Element& element, std::string_view name) override {
    auto node = nodeOf(element);
    if (!node || !node->alive) return false;
    names_->insert(std::string(name));
    return true;
  }

  void attachToMainRunLoop() override {
    if (subscription_) return;
    auto names = names_;
    subscription_ = desktop_.subscribe(
        {pid_, [names](std::string_view name) { return names->count(std::string(name)) > 0; },
         callback_});
  }

 private:
  SimDesktop& desktop_;
  platform::Pid pid_;
  platform::NotificationCallback callback_;
  std::shared_ptr<std::set<std::string>> names_ = std::make_shared<std::set<std::string>>();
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
