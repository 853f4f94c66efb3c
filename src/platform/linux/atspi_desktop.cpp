// The accessibility part of the Linux backend on AT-SPI2.

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/atspi_active_window.h"
#include "platform/linux/atspi_workspace.h"
#include "platform/linux/desktop_accessibility.h"
#include "platform/linux/main_thread_accessibility.h"

namespace quorvel::platform::linuxdesktop {
namespace {

class AtspiDesktop : public DesktopAccessibility {
 public:
  AtspiDesktop(RunLoop& loop, std::function<void(const std::string&)> say, bool mirror)
      : atspi_(std::move(say), mirror), accessibility_(atspi_, loop), applications_(atspi_) {}

  Accessibility& accessibility() override { return accessibility_; }
  Workspace& applications() override { return applications_; }
  void setFrontmostPid(std::function<std::optional<Pid>()> frontmostPid) override {
    atspi_.setFrontmostPid(std::move(frontmostPid));
  }
  std::optional<Pid> activeWindowPid() override {
    if (!atspi_.ready()) return std::nullopt;
    return activeWindowProcess(atspi_.applications());
  }

 private:
  AtspiAccessibility atspi_;
  MainThreadAccessibility accessibility_;
  AtspiWorkspace applications_;
};

}  // namespace

std::unique_ptr<DesktopAccessibility> createDesktopAccessibility(RunLoop& loop,
                                                                 std::function<void(const std::string&)> say,
                                                                 bool mirror) {
  return std::make_unique<AtspiDesktop>(loop, std::move(say), mirror);
}

}  // namespace quorvel::platform::linuxdesktop
