#include "Features/Spotter/SpotterScreen.h"

#include "Features/Spotter/SpotterText.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Velto {

using Platform::Accessibility::DesktopWindow;
using Platform::Accessibility::TextPiece;
using Platform::Accessibility::WindowTexts;

SpotterScreen::SpotterScreen(WindowTexts &windows, qint32 ownPid, Platform::Accessibility::Waker *waker,
                             QObject *parent)
    : QObject(parent), m_windows(windows), m_ownPid(ownPid), m_waker(waker)
{
}

std::optional<SpotterScreen::Front> SpotterScreen::frontWindow()
{
    for (const DesktopWindow &window : m_windows.windows()) {
        // A window that names no process can't be told apart from ours.
        if (!window.ordinary || window.pid <= 0 || window.pid == m_ownPid)
            continue;
        if (window.frame.width() > minWidth && window.frame.height() > minHeight)
            return Front{window};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<SpotterScreen::Read>> SpotterScreen::readFrontWindow()
{
    const auto front = frontWindow();
    m_lastMiss.clear();
    if (!m_windows.allowed()) {
        m_lastMiss = m_windows.busAnswers()
                         ? QStringLiteral("accessibility is off on this desktop, so Velto can't read other "
                                          "applications' windows")
                         : QStringLiteral("this desktop runs no accessibility bus, so Velto can't read other "
                                          "applications' windows");
        // Switching accessibility on is asked once per launch; this read
        // goes without, as would every later one while it stays off.
        if (!m_requested) {
            m_requested = true;
            if (m_waker)
                m_waker->wake(front ? front->window.pid : 0, false);
        }
        co_return std::nullopt;
    }
    if (!front) {
        m_lastMiss = QStringLiteral("no window of another application is in front");
        co_return std::nullopt;
    }
    QPointer<SpotterScreen> self(this);
    WindowTexts *windows = &m_windows;
    const DesktopWindow window = front->window;
    QFuture<std::optional<QList<TextPiece>>> reading =
        QtConcurrent::run([windows, window] { return windows->texts(window); });
    const std::optional<QList<TextPiece>> pieces = co_await reading;
    if (!self)
        co_return std::nullopt;
    const QString text = pieces ? SpotterText::trimmed(order(*pieces).join(u'\n'), textLimit) : QString();
    if (text.isEmpty()) {
        self->m_lastMiss = QStringLiteral("the window in front shows no text Velto can read");
        co_return std::nullopt;
    }
    co_return Read{window.app, text};
}

QStringList SpotterScreen::order(const QList<Line> &lines)
{
    // The pairwise test of one row is no ordering (a ~ b and b ~ c don't
    // give a ~ c), so it can't drive a sort. Rows are found first: lines
    // sorted from the highest centre down, each joining the row of the
    // line that opened it while it lies within that line's tolerance.
    auto centre = [](const QRectF &r) { return r.y() + r.height() / 2; };
    std::vector<qsizetype> byHeight(size_t(lines.size()));
    std::iota(byHeight.begin(), byHeight.end(), qsizetype(0));
    std::stable_sort(byHeight.begin(), byHeight.end(),
                     [&](qsizetype a, qsizetype b) { return centre(lines[a].box) > centre(lines[b].box); });
    QStringList out;
    out.reserve(lines.size());
    std::vector<qsizetype> row;
    auto flush = [&] {
        std::stable_sort(row.begin(), row.end(),
                         [&](qsizetype a, qsizetype b) { return lines[a].box.x() < lines[b].box.x(); });
        for (qsizetype i : row)
            out << lines[i].text;
        row.clear();
    };
    for (qsizetype i : byHeight) {
        if (!row.empty()) {
            const QRectF &opener = lines[row.front()].box;
            const QRectF &box = lines[i].box;
            const double tolerance = std::min(opener.height(), box.height()) / 2;
            if (tolerance < std::abs(centre(opener) - centre(box)))
                flush();
        }
        row.push_back(i);
    }
    flush();
    return out;
}

} // namespace Velto

#include "moc_SpotterScreen.cpp"
