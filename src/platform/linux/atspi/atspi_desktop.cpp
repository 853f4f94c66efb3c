// The accessibility part of the Linux backend on AT-SPI2.

#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_active_window.h"
#include "platform/linux/atspi/atspi_workspace.h"
#include "platform/linux/desktop_accessibility.h"
#include "platform/linux/glib_owned.h"
#include "platform/linux/atspi/main_thread_accessibility.h"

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
    if (auto pid = activeWindowProcess(atspi_.applications())) return pid;
    // The list counts applications: one that came as another went is seen
    // only when listed again.
    return activeWindowProcess(atspi_.applicationsNow());
  }
  std::vector<std::string> windowTitles(Pid pid) override {
    if (!atspi_.ready()) return {};
    GObjectOwned<AtspiAccessible> application = atspi_.findApplication(pid);
    return application ? linuxdesktop::windowTitles(application.get()) : std::vector<std::string>{};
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
