#pragma once

#include <string_view>

namespace quorvel::platform::roles {

/// The role names an element's Role (and Subrole) reads as: those of the
/// accessibility interface the design was made against, which every backend
/// maps its own roles onto (and the in-memory desktop's descriptions use).
inline constexpr std::string_view application = "AXApplication";
inline constexpr std::string_view window = "AXWindow";
inline constexpr std::string_view button = "AXButton";
inline constexpr std::string_view menuButton = "AXMenuButton";
inline constexpr std::string_view comboBox = "AXComboBox";
inline constexpr std::string_view staticText = "AXStaticText";
inline constexpr std::string_view textField = "AXTextField";
inline constexpr std::string_view textArea = "AXTextArea";
inline constexpr std::string_view searchField = "AXSearchField";
inline constexpr std::string_view webArea = "AXWebArea";
inline constexpr std::string_view link = "AXLink";
inline constexpr std::string_view heading = "AXHeading";
inline constexpr std::string_view image = "AXImage";
inline constexpr std::string_view list = "AXList";
inline constexpr std::string_view checkBox = "AXCheckBox";
inline constexpr std::string_view radioButton = "AXRadioButton";
inline constexpr std::string_view slider = "AXSlider";
inline constexpr std::string_view toolbar = "AXToolbar";
inline constexpr std::string_view menu = "AXMenu";
inline constexpr std::string_view menuBar = "AXMenuBar";
inline constexpr std::string_view menuItem = "AXMenuItem";
inline constexpr std::string_view table = "AXTable";
inline constexpr std::string_view row = "AXRow";
inline constexpr std::string_view cell = "AXCell";
inline constexpr std::string_view scrollArea = "AXScrollArea";
inline constexpr std::string_view tabGroup = "AXTabGroup";
inline constexpr std::string_view progressIndicator = "AXProgressIndicator";
inline constexpr std::string_view group = "AXGroup";

/// Subroles.
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view dialog = "AXDialog";
inline constexpr std::string_view systemDialog = "AXSystemDialog";
inline constexpr std::string_view terminal = "AXTerminal";
inline constexpr std::string_view secureTextField = "AXSecureTextField";  // a password field

}  // namespace quorvel::platform::roles
