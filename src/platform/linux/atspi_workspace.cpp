#include "platform/linux/atspi_workspace.h"

#include <atspi/atspi.h>

namespace quorvel::platform::linuxdesktop {

std::vector<RunningApplication> AtspiWorkspace::runningApplications() {
  std::vector<RunningApplication> applications;
  if (!accessibility_.ready()) return applications;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) return applications;
  GError* error = nullptr;
  gint count = atspi_accessible_get_child_count(desktop, &error);
  if (error) {
    g_error_free(error);
    count = 0;
  }
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (!app) continue;
    GError* pidError = nullptr;
    guint pid = atspi_accessible_get_process_id(app, &pidError);
    gchar* name = atspi_accessible_get_name(app, nullptr);
    if (!pidError) {
      RunningApplication running;
      running.processIdentifier = static_cast<Pid>(pid);
      if (name && *name) running.localizedName = std::string(name);
      applications.push_back(std::move(running));
    } else {
      g_error_free(pidError);
    }
    g_free(name);
    g_object_unref(app);
  }
  g_object_unref(desktop);
  return applications;
}

std::optional<RunningApplication> AtspiWorkspace::applicationWithPid(Pid pid) {
  for (auto& application : runningApplications()) {
    if (application.processIdentifier == pid) return application;
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
