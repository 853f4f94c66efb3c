#include "platform/linux/linux_workspace.h"

#include <gtest/gtest.h>

namespace quorvel::platform::linuxdesktop {
namespace {

TEST(LinuxWorkspace, TheDesktopsConsentDialogIsNeverTheDictationTarget) {
  // As /proc/PID/comm names them: 15 bytes at most.
  for (const char* portal : {"xdg-desktop-por", "xdg-desktop-portal"}) EXPECT_TRUE(isDesktopPortal(portal)) << portal;
  for (const char* application : {"gnome-text-edit", "konsole", "chromium", "xdg-open", "portal", ""}) {
    EXPECT_FALSE(isDesktopPortal(application)) << application;
  }
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
