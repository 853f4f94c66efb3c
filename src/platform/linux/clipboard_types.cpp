#include "platform/linux/clipboard_types.h"

#include <glib.h>

#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

std::string latin1(const std::string& utf8) {
  gsize written = 0;
  GMemoryOwned<gchar> converted(g_convert_with_fallback(utf8.data(), static_cast<gssize>(utf8.size()), "ISO-8859-1",
                                                        "UTF-8", "?", nullptr, &written, nullptr));
  return converted ? std::string(converted.get(), written) : std::string();
}

}  // namespace quorvel::platform::linuxdesktop
