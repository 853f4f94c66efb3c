#include "platform/linux/pulse/pulse_library.h"

#include <dlfcn.h>

namespace quorvel::platform::linuxdesktop {

std::unique_ptr<PulseLibrary> PulseLibrary::load(const char* soname) {
  // Kept open once loaded: libpulse does not expect to be unmapped while
  // the process runs.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto library = std::make_unique<PulseLibrary>();
  bool complete = true;
#define QUORVEL_PULSE_RESOLVE(name)                                                        \
  library->name = reinterpret_cast<decltype(&pa_##name)>(dlsym(handle, "pa_" #name));     \
  complete = complete && library->name != nullptr;
  QUORVEL_PULSE_FUNCTIONS(QUORVEL_PULSE_RESOLVE)
#undef QUORVEL_PULSE_RESOLVE
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  return library;
}

}  // namespace quorvel::platform::linuxdesktop
