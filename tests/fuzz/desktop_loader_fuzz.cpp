// Feeds arbitrary bytes to the desktop-description loader. It must never
// crash: every input either loads or gives an error that names a place.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sim/desktop_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  quorvel::sim::LoadResult result = quorvel::sim::loadWorld(text);
  if (!result.world && result.error.empty()) std::abort();  // a refusal always says why
  return 0;
}
