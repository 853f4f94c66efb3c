// A build without AT-SPI2: the observer may not use accessibility (it says
// "accessibility not trusted" and exits 1), and this says why, once.

#include "platform/linux/desktop_accessibility.h"

namespace quorvel::platform::linuxdesktop {
namespace {

class NoAccessibility : public Accessibility {
 public:
  explicit NoAccessibility(std::function<void(const std::string&)> say) : say_(std::move(say)) {}

  bool isProcessTrusted() override {
    if (say_ && !told_) {
      told_ = true;
      say_("this build has no AT-SPI2 backend (libatspi2.0-dev was missing when it was built): no window can be "
           "read");
    }
    return false;
  }
  Element systemWideElement() override { return Element(); }
  Element applicationElement(Pid) override { return Element(); }
  void setMessagingTimeout(float) override {}
  std::optional<AttributeValue> copyAttributeValue(const Element&, Attribute) override { return std::nullopt; }
  bool setAttributeValue(const Element&, Attribute, const AttributeValue&) override { return false; }
  std::optional<bool> isAttributeSettable(const Element&, Attribute) override { return std::nullopt; }
  std::unique_ptr<NotificationObserver> createObserver(Pid, NotificationCallback) override { return nullptr; }

 private:
  std::function<void(const std::string&)> say_;
  bool told_ = false;
};

class NoApplications : public Workspace {
 public:
  std::vector<RunningApplication> runningApplications() override { return {}; }
  std::optional<RunningApplication> applicationWithPid(Pid) override { return std::nullopt; }
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  bool activate(Pid) override { return false; }
};

class NoDesktopAccessibility : public DesktopAccessibility {
 public:
  explicit NoDesktopAccessibility(std::function<void(const std::string&)> say) : accessibility_(std::move(say)) {}
  Accessibility& accessibility() override { return accessibility_; }
  Workspace& applications() override { return applications_; }
  void setFrontmostPid(std::function<std::optional<Pid>()>) override {}
  std::optional<Pid> activeWindowPid() override { return std::nullopt; }
  std::vector<std::string> windowTitles(Pid) override { return {}; }

 private:
  NoAccessibility accessibility_;
  NoApplications applications_;
};

}  // namespace

std::unique_ptr<DesktopAccessibility> createDesktopAccessibility(RunLoop&,
                                                                 std::function<void(const std::string&)> say, bool) {
  return std::make_unique<NoDesktopAccessibility>(std::move(say));
}

}  // namespace quorvel::platform::linuxdesktop
