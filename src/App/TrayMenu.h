#pragma once

#include "App/TrayMenuModel.h"

#include <QtCore/QObject>
#include <QtGui/QIcon>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace Velto {

namespace TrayIcon {
/// The brand mark drawn once as an 18-pixel monochrome (mask) icon at
/// twice the pixel density; an empty 18×18 mask when drawing fails.
QIcon image();
} // namespace TrayIcon

/// The tray icon and its menu, rebuilt from `TrayMenuModel` each time it
/// opens. Shortcuts are only shown beside their items: the main window owns
/// the keys, and binds each one shown here.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(TrayMenuModel *menu, QObject *parent = nullptr);
    ~TrayMenu() override;

    /// Shows the icon when the desktop has a tray.
    void show();
    QMenu *menu() const { return m_menu.get(); }
    /// Refills the menu from the current state; runs each time it opens.
    void rebuild();

    /// Whether the diagnostics key is down; Alt by default.
    std::function<bool()> alternateHeld;

private:
    TrayMenuModel *m_model;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

} // namespace Velto
