#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::platform {

/// The attributes of an element the logic reads or writes. Their names (the
/// `nameOf` table: "AXRole", ...) are those of the accessibility interface the
/// design was made against; they appear only where a description is parsed
/// or printed, never in a read.
///
/// The attributes an application reports changes of come first, up to `Size`:
/// a backend that keeps what it read keeps one bit per attribute for those.
enum class Attribute : std::uint8_t {
  Role,             // "AXRole": a role name (roles.h)
  Subrole,          // "AXSubrole"
  RoleDescription,  // "AXRoleDescription": "button", "text", ...
  Title,            // "AXTitle"
  Description,      // "AXDescription"
  Value,            // "AXValue"
  ClassList,        // "AXDOMClassList": the web element's class names
  Identifier,       // "AXDOMIdentifier": the web element's id
  Children,         // "AXChildren"
  Windows,          // "AXWindows": an application's windows
  Document,         // "AXDocument": a window's web address
  Position,         // "AXPosition"
  Size,             // "AXSize"
  Url,              // "AXURL": a link's or a document's address
  EnhancedUserInterface,  // "AXEnhancedUserInterface": written on applications
  ManualAccessibility,    // "AXManualAccessibility": written on applications
  FocusedElement,         // "AXFocusedUIElement": of the system-wide element
  NumberOfCharacters,     // "AXNumberOfCharacters": how much text an editable element holds
  SelectedTextRange,      // "AXSelectedTextRange": its caret and selection (a TextRange)
};

inline constexpr std::size_t attributeCount = static_cast<std::size_t>(Attribute::SelectedTextRange) + 1;
/// How many attributes, from the first, an application reports changes of.
inline constexpr std::size_t reportedAttributeCount = static_cast<std::size_t>(Attribute::Size) + 1;

/// The attribute's name in descriptions and printed trees.
std::string_view nameOf(Attribute attribute);
/// The attribute of that name (exact, case included); none for a name not in the table.
std::optional<Attribute> attributeNamed(std::string_view name);

/// What an application posts to those who watch it.
enum class Notification : std::uint8_t {
  ValueChanged,       // "AXValueChanged"
  LiveRegionChanged,  // "AXLiveRegionChanged"
  LiveRegionCreated,  // "AXLiveRegionCreated"
};

inline constexpr std::size_t notificationCount = static_cast<std::size_t>(Notification::LiveRegionCreated) + 1;

std::string_view nameOf(Notification notification);
std::optional<Notification> notificationNamed(std::string_view name);

}  // namespace quorvel::platform
