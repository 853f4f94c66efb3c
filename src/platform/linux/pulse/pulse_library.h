#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

namespace quorvel::platform::linuxdesktop {

/// The libpulse functions the sound-server connection calls.
#define QUORVEL_PULSE_FUNCTIONS(X)                                                                           \
  X(mainloop_new) X(mainloop_free) X(mainloop_get_api) X(mainloop_prepare) X(mainloop_poll)                  \
  X(mainloop_dispatch) X(proplist_new) X(proplist_free) X(proplist_sets) X(proplist_gets)                    \
  X(context_new_with_proplist) X(context_connect) X(context_disconnect) X(context_unref)                      \
  X(context_get_state) X(context_set_state_callback) X(context_get_client_info_list)                         \
  X(context_get_source_output_info_list) X(context_get_source_info_list) X(operation_get_state)              \
  X(operation_cancel) X(operation_unref)

/// libpulse, mapped when a sound server is first asked for rather than at
/// start: only `mic` asks, and the library brings some twenty others (codecs,
/// systemd, gcrypt) that would otherwise sit in every mode's memory.
class PulseLibrary {
 public:
  /// The library loaded, or null when it is not installed or lacks a function
  /// (then no sound server answers). Never unloaded: its handle lives with
  /// the process.
  static std::unique_ptr<PulseLibrary> load(const char* soname = "libpulse.so.0");

#define QUORVEL_PULSE_MEMBER(name) decltype(&pa_##name) name = nullptr;
  QUORVEL_PULSE_FUNCTIONS(QUORVEL_PULSE_MEMBER)
#undef QUORVEL_PULSE_MEMBER
};

}  // namespace quorvel::platform::linuxdesktop
