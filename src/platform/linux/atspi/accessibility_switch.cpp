#include "platform/linux/atspi/accessibility_switch.h"

namespace quorvel::platform::linuxdesktop {

bool AccessibilitySwitch::write(Pid pid) {
  if (!switchedOn_.count(pid)) {
    switchedOn_.insert(pid);
    if (!original_) original_ = read_().value_or(false);
    return write_(true);
  }
  if (!restored_.insert(pid).second) return true;
  if (restored_.size() < switchedOn_.size() || putBack_) return true;
  putBack_ = true;
  return write_(*original_);
}

}  // namespace quorvel::platform::linuxdesktop
