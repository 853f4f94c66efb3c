#pragma once

#include <glib.h>

namespace quorvel::platform::linuxdesktop {

/// How long libatspi waits for each answer from now on, method calls and
/// property reads alike; no start-up grace (libatspi would otherwise wait up
/// to 15 s on an application that started recently). A plain store: callable
/// from another thread while the main thread waits on an answer. After
/// abandonRequests, no wait is longer than a millisecond, whatever is set.
void setRequestTimeout(gint milliseconds);

/// An ending: every request from now on fails at once. Sticky, so that a
/// pass starting or a timed-out request shortening the waits on the main
/// thread at the same moment cannot lengthen them again (RequestBudget sets
/// the waits through setRequestTimeout).
void abandonRequests();

/// The wait last set, for requests made without libatspi.
gint currentRequestTimeout();


}  // namespace quorvel::platform::linuxdesktop
