/*
 * Answers questions about windows and focus from Qt's global state on each call, and turns
 * application-wide events into the host's signals. The constructor hooks into qApp, so the
 * application object must exist first. mainCapable() decides which windows activate() may raise
 * and mainWindowTitle() may report. runAlert() brings the application forward, then suspends until
 * its message box finishes.
 */
#include "Platform/Lifecycle/QtApplicationHost.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace Velto::Platform {

namespace {
bool mainCapable(const QWindow *window)
{
    const Qt::WindowType type = window->type();
    // Dialog, tool and pop-up types contain the Window bit too, so the whole type is compared
    // rather than tested as a flag.
    return type == Qt::Window || type == Qt::Widget;
}
} // namespace

QtApplicationHost::QtApplicationHost(QObject *parent) : ApplicationHost(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Any state but active counts as resigned, so going from inactive to hidden emits
        // resignedActive again.
        if (state == Qt::ApplicationActive)
            emit becameActive();
        else
            emit resignedActive();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { emit quitRequested(); });
}

bool QtApplicationHost::eventFilter(QObject *watched, QEvent *event)
{
    // A widget window's close reaches both the QWindow and its QWidget; taking only the QWindow's
    // reports it once.
    if (event->type() == QEvent::Close && watched->isWindowType()) {
        // Report once the window is really gone, on the next turn.
        QMetaObject::invokeMethod(this, &ApplicationHost::windowClosed, Qt::QueuedConnection);
    }
    // The filter only watches: returning true here would swallow events for the whole application.
    return false;
}

QList<WindowInfo> QtApplicationHost::windows() const
{
    QList<WindowInfo> out;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        out.append({QString::fromLatin1(w->metaObject()->className()), w->title(), w->isVisible(), mainCapable(w)});
    return out;
}

bool QtApplicationHost::isActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtApplicationHost::activate()
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        // Only the first match is raised; with no visible document window nothing happens.
        if (w->isVisible() && mainCapable(w)) {
            w->raise();
            w->requestActivate();
            return;
        }
    }
}

std::optional<QString> QtApplicationHost::keyWindowTitle() const
{
    if (QWindow *w = QGuiApplication::focusWindow())
        return w->title();
    return std::nullopt;
}

std::optional<QString> QtApplicationHost::mainWindowTitle() const
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus && mainCapable(focus))
        return focus->title();
    return std::nullopt;
}

bool QtApplicationHost::hasModalWindow() const
{
    return QGuiApplication::modalWindow() != nullptr;
}

QPoint QtApplicationHost::pointerPosition() const
{
    return QCursor::pos();
}

QCoro::Task<int> QtApplicationHost::runAlert(QString message, QString informative, QStringList buttons)
{
    activate();
    // Not deleted on close: the box closes before it says it finished, and
    // a box already gone would never hand the answer back.
    QPointer<QMessageBox> box = new QMessageBox();
    box->setText(message);
    box->setInformativeText(informative);
    QList<QAbstractButton *> added;
    for (const QString &title : buttons)
        added << box->addButton(title, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    // Return gives the first answer, Escape the last.
    if (!added.isEmpty()) {
        box->setDefaultButton(qobject_cast<QPushButton *>(added.first()));
        box->setEscapeButton(added.last());
    }
    // open() returns at once, so the event loop keeps running while the coroutine waits.
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    int answer = -1;
    if (box) {
        answer = int(added.indexOf(box->clickedButton()));
        box->deleteLater();
    }
    // Without a known button the answer is one past the last: with two buttons, the first gives
    // 1000, the second 1001, and a box destroyed meanwhile 1002.
    co_return answer < 0 ? 1000 + int(buttons.size()) : 1000 + answer;
}

void QtApplicationHost::terminate()
{
    QCoreApplication::quit();
}

} // namespace Velto::Platform

#include "moc_QtApplicationHost.cpp"
