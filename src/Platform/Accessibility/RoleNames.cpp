#include "Platform/Accessibility/Accessibility.h"

namespace Velto::Platform::Accessibility {

QString roleName(quint32 atspiRole)
{
    // Role numbers of at-spi2-core's AtspiRole. Single- and multi-line text
    // share TEXT; the Linux reader tells them apart by state.
    switch (atspiRole) {
    case 11: // COMBO_BOX
    case 76: // AUTOCOMPLETE
        return QStringLiteral("AXComboBox");
    case 16: // DIALOG
    case 23: // FRAME
    case 69: // WINDOW
        return QStringLiteral("AXWindow");
    case 20: // FILLER
    case 39: // PANEL
    case 85: // SECTION
    case 99: // GROUPING
        return QStringLiteral("AXGroup");
    case 29: // LABEL
    case 116: // STATIC
        return QStringLiteral("AXStaticText");
    case 40: // PASSWORD_TEXT
        return QStringLiteral("AXSecureTextField");
    case 43: // PUSH_BUTTON
        return QStringLiteral("AXButton");
    case 60: // TERMINAL
    case 61: // TEXT
    case 94: // DOCUMENT_TEXT
        return QStringLiteral("AXTextArea");
    case 75: // APPLICATION
        return QStringLiteral("AXApplication");
    case 79: // ENTRY
        return QStringLiteral("AXTextField");
    case 95: // DOCUMENT_WEB
        return QStringLiteral("AXWebArea");
    case 33: // MENU
        return QStringLiteral("AXMenu");
    case 34: // MENU_BAR
        return QStringLiteral("AXMenuBar");
    case 35: // MENU_ITEM
        return QStringLiteral("AXMenuItem");
    case 88: // LINK
        return QStringLiteral("AXLink");
    default:
        return QString();
    }
}

} // namespace Velto::Platform::Accessibility
