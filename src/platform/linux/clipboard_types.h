#pragma once

#include <string>

namespace quorvel::platform::linuxdesktop {

/// The pasteboard types the dictation helper marks its content with.
inline constexpr const char* concealedType = "org.nspasteboard.ConcealedType";
inline constexpr const char* transientType = "org.nspasteboard.TransientType";
/// Clipboard managers (Klipper, CopyQ, GPaste...) keep content so marked out
/// of their history; its value is "secret".
inline constexpr const char* passwordHint = "x-kde-passwordManagerHint";

/// UTF-8 text as Latin-1, "?" for what Latin-1 lacks (the STRING target).
std::string latin1(const std::string& utf8);

}  // namespace quorvel::platform::linuxdesktop
