/*
 * Puts the app's icon in the system tray and keeps its menu in step with the model. Each opening
 * emits aboutToShow, which clears the menu and builds it again from the model's items, so no entry
 * outlives one opening. A chosen entry travels back as an action value to the model's choose, and
 * nothing is decided here. The icon stays hidden until show is called.
 */
#include "App/TrayMenu.h"

#include "Design/Theme.h"
#include "Design/VeltoMark.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace Velto {

namespace TrayIcon {

QIcon image()
{
    // Painted on the first call and shared afterwards; that call needs a running QGuiApplication,
    // because it makes a QPixmap.
    static const QIcon icon = [] {
        constexpr int size = 18;
        constexpr qreal scale = 2;
        // 36×36 real pixels; with the ratio set to 2 the painter still works in 18×18 units, so
        // the 16-unit shape keeps a 1-unit margin.
        QImage picture(QSize(size, size) * scale, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        const QPainterPath path = Design::SphereShape::path(QRectF(1, 1, size - 2, size - 2));
        if (!picture.isNull() && !path.isEmpty()) {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, Design::Theme::text());
        } else {
            picture = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
        }
        QIcon made(QPixmap::fromImage(picture));
        made.setIsMask(true);
        return made;
    }();
    return icon;
}

} // namespace TrayIcon

TrayMenu::TrayMenu(TrayMenuModel *menu, QObject *parent)
    : QObject(parent), m_model(menu), m_menu(std::make_unique<QMenu>()), m_tray(std::make_unique<QSystemTrayIcon>())
{
    // Set before the rebuild below, which already calls it.
    alternateHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); };
    m_tray->setIcon(TrayIcon::image());
    m_tray->setToolTip(QStringLiteral("Velto"));
    // The tray icon does not own this menu; m_tray is declared after m_menu and so is destroyed
    // first.
    m_tray->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayMenu::rebuild);
    // A click drops the menu down, as a right click does.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(m_tray->geometry().isValid() ? m_tray->geometry().bottomLeft() : QCursor::pos());
    });
    rebuild();
}

// Defined here, where QMenu and QSystemTrayIcon are complete types, as unique_ptr needs to delete
// them.
TrayMenu::~TrayMenu() = default;

void TrayMenu::show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

void TrayMenu::rebuild()
{
    // Also deletes the old actions, which the menu owns, and their connections with them.
    m_menu->clear();
    const QList<MenuItem> items = m_model->items(alternateHeld && alternateHeld());
    for (const MenuItem &item : items) {
        if (item.kind == MenuItem::Kind::separator) {
            m_menu->addSeparator();
            continue;
        }
        // Shown after a tab, the way menus show a key equivalent; not
        // registered here: the main window binds them (TrayMenuModel::bindKeys).
        const QString title = item.shortcut.isEmpty() ? item.title : item.title + u'\t' + item.shortcut;
        QAction *action = m_menu->addAction(title);
        action->setEnabled(item.kind != MenuItem::Kind::text);
        if (item.kind == MenuItem::Kind::toggle) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        // Copied, since the lambda outlives the local list.
        const MenuItem::Action what = item.action;
        // Queued, so the menu is closed before the action runs.
        connect(
            action, &QAction::triggered, m_model, [model = m_model, what] { model->choose(what); },
            Qt::QueuedConnection);
    }
}

} // namespace Velto

#include "moc_TrayMenu.cpp"
