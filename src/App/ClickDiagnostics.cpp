/*
 * Turns application state and window events into single text lines and appends them to the
 * dictation log. start() writes the launch line and follows activation changes; with the
 * --diagnose-events argument it also installs an application-wide event filter and starts a
 * repeating heartbeat task. The filter picks out mouse and key events addressed to windows and
 * formats them through eventLine(), which asks the host for the focus and modal state at that
 * moment. It observes only and lets each event continue. The host is held weakly and can disappear
 * first, while the clock and the log must outlive this object.
 */
#include "App/ClickDiagnostics.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/Clock.h"
#include "Platform/Lifecycle/ApplicationHost.h"

#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

using namespace std::chrono_literals;

namespace Velto {

namespace {
QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The class of the deepest item under `point` (window coordinates), or "-".
QString hitClass(QWindow *window, QPointF point)
{
    // Windows not drawn by Qt Quick have no item tree to search, so they give "-".
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (!quick || !quick->contentItem())
        return QStringLiteral("-");
    QQuickItem *item = quick->contentItem();
    QQuickItem *hit = nullptr;
    // childAt() expects coordinates local to the item it is called on, so the scene point is
    // mapped anew at each level. With the point at 120,40 and an unscaled child placed at 100,30,
    // the search goes on at 20,10. The content item itself is not reported: a point over none of
    // its children gives "-".
    for (QQuickItem *child = item->childAt(point.x(), point.y()); child;) {
        hit = child;
        const QPointF local = child->mapFromScene(point);
        child = child->childAt(local.x(), local.y());
    }
    return hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("-");
}
} // namespace

ClickDiagnostics::ClickDiagnostics(Platform::ApplicationHost *host, Platform::Clock *clock, DictationLog &log,
                                   QObject *parent)
    : QObject(parent), m_host(host), m_clock(clock), m_log(log)
{
}

QString ClickDiagnostics::safeArguments(const QStringList &arguments)
{
    QStringList shown;
    // Starts at 1 because the first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        const QUrl url(arg);
        if (url.scheme() == u"velto" && (url.hasQuery() || url.hasFragment()))
            shown << url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment) + QStringLiteral("?…");
        else
            shown << arg;
    }
    return shown.join(u' ');
}

QString ClickDiagnostics::launchLine(const QStringList &arguments) const
{
    // Uses the host without testing it, so it must still exist; start() checks that before
    // calling.
    return QStringLiteral("launch: active=%1 windows=%2 args=%3")
        .arg(boolText(m_host->isActive()))
        .arg(m_host->windows().size())
        .arg(safeArguments(arguments));
}

void ClickDiagnostics::start(const QStringList &arguments)
{
    // A second run would connect the signals again and log each activation change twice.
    if (m_started || !m_host)
        return;
    m_started = true;
    m_log.append(launchLine(arguments));
    connect(m_host, &Platform::ApplicationHost::becameActive, this,
            [this] { m_log.append(QStringLiteral("app became active")); });
    connect(m_host, &Platform::ApplicationHost::resignedActive, this,
            [this] { m_log.append(QStringLiteral("app resigned active")); });
    if (arguments.contains(QStringLiteral("--diagnose-events"))) {
        // A filter on the application object sees events for objects of every kind, which is why
        // eventFilter() sorts out the windows itself.
        qApp->installEventFilter(this);
        QPointer<ClickDiagnostics> self(this);
        // The qualified name is needed because plain `start` would find this class's own method.
        m_heartbeat = Velto::start([self](CancelToken token) -> QCoro::Task<> {
            if (self)
                co_await self->heartbeat(token);
        });
    }
}

QCoro::Task<> ClickDiagnostics::heartbeat(CancelToken token)
{
    QPointer<ClickDiagnostics> self(this);
    for (;;) {
        // Sleeps first, so the first heartbeat line comes 30 seconds after the start. This object
        // may be destroyed during the wait, so the local `self` has to be tested before m_host or
        // any other member is touched.
        co_await m_clock->sleep(30s, token);
        if (!self || !m_host)
            co_return;
        m_log.append(heartbeatLine());
    }
}

QString ClickDiagnostics::keyKind(const QString &text, quint32 nativeCode)
{
    // Return has the text "\r", which isn't printable, so it is logged with its native code; a
    // letter is logged as plain "key".
    const bool typesCharacter = !text.isEmpty() && text.at(0).isPrint();
    return typesCharacter ? QStringLiteral("key") : QStringLiteral("key %1").arg(nativeCode);
}

QString ClickDiagnostics::eventLine(const QString &kind, QWindow *window, QPointF position) const
{
    const QString windowClass = window ? QString::fromLatin1(window->metaObject()->className())
                                       : QStringLiteral("no window");
    const QString title = window ? window->title() : QString();
    const QString hit = window ? hitClass(window, position) : QStringLiteral("-");
    // Positions lose their fraction toward zero, so 12.9 is written as 12.
    return QStringLiteral("event %1 in %2 '%3' at=%4,%5 hit=%6 active=%7 key='%8' modal=%9")
        .arg(kind, windowClass, title)
        .arg(qint64(position.x()))
        .arg(qint64(position.y()))
        .arg(hit, boolText(m_host->isActive()), m_host->keyWindowTitle().value_or(QStringLiteral("none")),
             boolText(m_host->hasModalWindow()));
}

QString ClickDiagnostics::heartbeatLine() const
{
    QStringList windows;
    // Hidden windows stay in the list, marked as such.
    for (const auto &w : m_host->windows())
        windows << w.className + (w.visible ? QString() : QStringLiteral("(hidden)"));
    const QPoint pointer = m_host->pointerPosition();
    return QStringLiteral("heartbeat active=%1 key='%2' main='%3' modal=%4 pointer=%5,%6 windows=%7")
        .arg(boolText(m_host->isActive()), m_host->keyWindowTitle().value_or(QStringLiteral("none")),
             m_host->mainWindowTitle().value_or(QStringLiteral("none")), boolText(m_host->hasModalWindow()))
        .arg(pointer.x())
        .arg(pointer.y())
        .arg(windows.join(u','));
}

bool ClickDiagnostics::eventFilter(QObject *watched, QEvent *event)
{
    // Only events addressed to our own windows: each one is seen once.
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window || !m_host)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const qint64 now = m_clock->continuousMs();
        // -1 means no move has been logged yet, so the first one passes. After a line at 5000 ms,
        // a move at 6000 is skipped and one at 6001 is logged. The limit is shared by all windows.
        if (m_lastMove < 0 || now - m_lastMove > 1000) {
            m_lastMove = now;
            m_log.append(eventLine(QStringLiteral("move"), window, static_cast<QMouseEvent *>(event)->position()));
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_log.append(eventLine(QStringLiteral("down"), window, mouse->position()));
        else if (mouse->button() == Qt::RightButton)
            m_log.append(eventLine(QStringLiteral("right-down"), window, mouse->position()));
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button's release is logged, so a "right-down" has no matching "up".
        if (mouse->button() == Qt::LeftButton)
            m_log.append(eventLine(QStringLiteral("up"), window, mouse->position()));
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key event carries no position, so the pointer's place, mapped into this window, is
        // used instead.
        const QPointF at = window->mapFromGlobal(m_host->pointerPosition());
        m_log.append(eventLine(keyKind(key->text(), key->nativeScanCode()), window, at));
        break;
    }
    default: break;
    }
    // False lets the event go on to its window; returning true would swallow it.
    return false;
}

} // namespace Velto

#include "moc_ClickDiagnostics.cpp"
