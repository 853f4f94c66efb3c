#pragma once

#include <glib.h>

namespace quorvel::platform::linuxdesktop {

/// Once a request of a pass timed out, the rest of the pass waits this long
/// at most on anyone; an answering application replies in a millisecond or two.
inline constexpr gint kShortRequestTimeoutMs = 50;

/// How long libatspi waits for each answer from now on, method calls and
/// property reads alike; no start-up grace (libatspi would otherwise wait up
/// to 15 s on an application that started recently). A plain store: callable
/// from another thread while the main thread waits on an answer.
void setRequestTimeout(gint milliseconds);

/// The wait last set, for requests made without libatspi.
gint currentRequestTimeout();

/// setRequestTimeout(kShortRequestTimeoutMs).
void shortenRequestTimeouts();

}  // namespace quorvel::platform::linuxdesktop
