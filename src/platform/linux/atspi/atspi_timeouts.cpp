#include "platform/linux/atspi/atspi_timeouts.h"

#include <atspi/atspi.h>

#include <atomic>

// libatspi applies atspi_set_timeout() to a method call only when it starts
// one; property reads in between keep the wait last applied. Its own setter
// (exported, though not in its headers) changes that at once. Weak, so that a
// libatspi without it still links and merely waits longer.
extern "C" void dbind_set_timeout(int timeout) __attribute__((weak));

namespace quorvel::platform::linuxdesktop {

namespace {
std::atomic<gint> current{1000};
std::atomic<bool> abandoned{false};
}

void setRequestTimeout(gint milliseconds) {
  if (abandoned) milliseconds = 1;
  current = milliseconds;
  atspi_set_timeout(milliseconds, -1);
  if (dbind_set_timeout) dbind_set_timeout(milliseconds);
}

gint currentRequestTimeout() { return current; }

void abandonRequests() {
  abandoned = true;
  setRequestTimeout(1);
}

}  // namespace quorvel::platform::linuxdesktop
