#include "platform/attribute.h"

#include <array>

namespace quorvel::platform {
namespace {

// In the order of the enums.
constexpr std::array<std::string_view, attributeCount> attributeNames = {
    "AXRole",      "AXSubrole",      "AXRoleDescription", "AXTitle",    "AXDescription",
    "AXValue",     "AXDOMClassList", "AXDOMIdentifier",   "AXChildren", "AXWindows",
    "AXDocument",  "AXPosition",     "AXSize",            "AXURL",      "AXEnhancedUserInterface",
    "AXManualAccessibility", "AXFocusedUIElement", "AXNumberOfCharacters", "AXSelectedTextRange",
};

constexpr std::array<std::string_view, notificationCount> notificationNames = {
    "AXValueChanged",
    "AXLiveRegionChanged",
    "AXLiveRegionCreated",
};

template <typename Enum, std::size_t count>
std::optional<Enum> named(const std::array<std::string_view, count>& names, std::string_view name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view nameOf(Attribute attribute) { return attributeNames[static_cast<std::size_t>(attribute)]; }

std::optional<Attribute> attributeNamed(std::string_view name) { return named<Attribute>(attributeNames, name); }

std::string_view nameOf(Notification notification) {
  return notificationNames[static_cast<std::size_t>(notification)];
}

std::optional<Notification> notificationNamed(std::string_view name) {
  return named<Notification>(notificationNames, name);
}

}  // namespace quorvel::platform
