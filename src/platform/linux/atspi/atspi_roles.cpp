#include "platform/linux/atspi/atspi_roles.h"

#include "platform/roles.h"

namespace quorvel::platform::linuxdesktop {

std::string_view axRoleFor(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_APPLICATION: return roles::application;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER: return roles::window;
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON: return roles::button;
    case ATSPI_ROLE_PUSH_BUTTON_MENU: return roles::menuButton;
    case ATSPI_ROLE_COMBO_BOX: return roles::comboBox;
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_CAPTION: return roles::staticText;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON: return roles::textField;
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_TERMINAL: return roles::textArea;  // a terminal takes typed text
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_HTML_CONTAINER: return roles::webArea;
    case ATSPI_ROLE_LINK: return roles::link;
    case ATSPI_ROLE_HEADING: return roles::heading;
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON: return roles::image;
    case ATSPI_ROLE_LIST: return roles::list;
    case ATSPI_ROLE_CHECK_BOX: return roles::checkBox;
    case ATSPI_ROLE_RADIO_BUTTON: return roles::radioButton;
    case ATSPI_ROLE_SLIDER: return roles::slider;
    case ATSPI_ROLE_TOOL_BAR: return roles::toolbar;
    case ATSPI_ROLE_MENU: return roles::menu;
    case ATSPI_ROLE_MENU_BAR: return roles::menuBar;
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM: return roles::menuItem;
    case ATSPI_ROLE_TABLE: return roles::table;
    case ATSPI_ROLE_TABLE_ROW: return roles::row;
    case ATSPI_ROLE_TABLE_CELL: return roles::cell;
    case ATSPI_ROLE_SCROLL_PANE: return roles::scrollArea;
    case ATSPI_ROLE_PAGE_TAB_LIST: return roles::tabGroup;
    case ATSPI_ROLE_PAGE_TAB: return roles::radioButton;
    case ATSPI_ROLE_PROGRESS_BAR: return roles::progressIndicator;
    default: return roles::group;  // sections, panels, paragraphs, landmarks, list items, ...
  }
}

std::string_view axSubroleFor(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW: return roles::standardWindow;
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER: return roles::dialog;
    // Terminals take typed text but paste otherwise than text areas do.
    case ATSPI_ROLE_TERMINAL: return roles::terminal;
    case ATSPI_ROLE_PASSWORD_TEXT: return roles::secureTextField;
    default: return {};
  }
}

bool roleOwnsItsText(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_IMAGE:
      return true;
    default:
      return false;
  }
}

bool isWindowRole(AtspiRole role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
         role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_FILE_CHOOSER;
}

bool isDocumentRole(AtspiRole role) { return role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME; }

}  // namespace quorvel::platform::linuxdesktop
