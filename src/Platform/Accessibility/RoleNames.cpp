#include "Platform/Accessibility/Accessibility.h"

namespace Velto::Platform::Accessibility {

QString roleName(quint32 atspiRole)
{
    // Role numbers of at-spi2-core's AtspiRole. Single- and multi-line text
    // share TEXT; the Linux reader tells them apart by state.
    switch (atspiRole) {
    case 11: // COMBO_BOX
    case 76: // AUTOCOMPLETE
        return QString(Roles::comboBox);
    case 16: // DIALOG
    case 23: // FRAME
    case 69: // WINDOW
        return QString(Roles::frame);
    case 20: // FILLER
    case 39: // PANEL
    case 85: // SECTION
    case 99: // GROUPING
        return QString(Roles::panel);
    case 29:  // LABEL
    case 116: // STATIC
        return QString(Roles::label);
    case 40: // PASSWORD_TEXT
        return QString(Roles::passwordText);
    case 43: // PUSH_BUTTON
        return QString(Roles::pushButton);
    case 60: // TERMINAL
    case 61: // TEXT
    case 94: // DOCUMENT_TEXT
        return QString(Roles::text);
    case 75: // APPLICATION
        return QString(Roles::application);
    case 79: // ENTRY
        return QString(Roles::entry);
    case 95: // DOCUMENT_WEB
        return QString(Roles::documentWeb);
    case 33: // MENU
        return QString(Roles::menu);
    case 34: // MENU_BAR
        return QString(Roles::menuBar);
    case 35: // MENU_ITEM
        return QString(Roles::menuItem);
    case 88: // LINK
        return QString(Roles::link);
    default: return QString();
    }
}

} // namespace Velto::Platform::Accessibility
