#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform::linuxdesktop {

/// A window's title as macOS gives it: the page's title, without what the
/// browser appends for the window manager: " - Chromium", and Firefox's
/// " — Mozilla Firefox" (an em dash; some browsers use an en dash).
std::string withoutApplicationSuffix(std::string title, std::string_view applicationName);

/// Whether a title a window manager lists is `title`, or `title` followed by
/// one such suffix of whatever browser (one dash and a name with no dash
/// of its own).
bool titleMatches(std::string_view listed, std::string_view title);

}  // namespace quorvel::platform::linuxdesktop
