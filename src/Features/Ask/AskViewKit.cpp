/*
 * Connects the Ask views to the clipboard, the link opener and the clock, and runs two small
 * timers on that clock. AskCopyFeedback passes text to its kit, raises its flag at once and starts
 * a task that lowers it after the wait. AskActivityTicker starts counting when it is given a kit
 * with a clock, and its label follows the count unless one was set. Both tasks reach their object
 * through a QPointer and test it after each sleep, since the object may be gone when the coroutine
 * resumes.
 */
#include "Features/Ask/AskViewKit.h"

#include "Features/Ask/AskMarkdown.h"
#include "Features/Ask/AskViews.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clock.h"
#include "Platform/UrlOpener.h"

namespace Velto {

void AskViewKit::copy(const QString &text)
{
    if (m_deps.clipboard)
        m_deps.clipboard->setPlainText(text);
}

int AskViewKit::follow(const QString &link)
{
    // Citations are settled first and return at once, so they are never passed to the opener.
    if (const auto n = AskMarkdown::citation(link))
        return *n;
    if (const std::optional<QUrl> address = AskMarkdown::outsideAddress(link); address && m_deps.opener)
        m_deps.opener->open(*address);
    return -1;
}

QList<QUrl> AskViewKit::clipboardFiles() const
{
    QList<QUrl> out;
    if (!m_deps.clipboard)
        return out;
    for (const Platform::ClipboardFlavor &flavor : m_deps.clipboard->snapshot().flavors) {
        if (flavor.type != QLatin1String("text/uri-list"))
            continue;
        for (const QByteArray &line : flavor.data.split('\n')) {
            // Splitting at the line feed leaves a carriage return on lines ending in CRLF, which
            // trimming removes before the address is parsed. Lines starting with # are comments in
            // this format.
            const QByteArray entry = line.trimmed();
            if (entry.isEmpty() || entry.startsWith('#'))
                continue;
            const QUrl url = QUrl::fromEncoded(entry, QUrl::StrictMode);
            if (url.isValid() && url.isLocalFile())
                out << url;
        }
    }
    return out;
}

// ---- copy feedback ----

AskCopyFeedback::~AskCopyFeedback() = default;

void AskCopyFeedback::setKit(AskViewKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
}

void AskCopyFeedback::copy(const QString &text)
{
    if (m_kit)
        m_kit->copy(text);
    // The text has already been copied at this point; only the feedback is skipped, so the first
    // copy decides when the flag drops.
    if (m_copied)
        return;
    m_copied = true;
    emit copiedChanged();
    if (m_kit && m_kit->clock()) {
        Platform::Clock *clock = m_kit->clock();
        QPointer<AskCopyFeedback> self(this);
        m_wait = start([self, clock](CancelToken token) -> QCoro::Task<> {
            co_await clock->sleep(wait, token);
            if (self) {
                self->m_copied = false;
                emit self->copiedChanged();
            }
        });
    }
}

// ---- activity line ----

AskActivityTicker::~AskActivityTicker() = default;

void AskActivityTicker::setKit(AskViewKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
    // Emptied before the early return, so a kit that is null or has no clock does not leave the
    // previous kit's handle here. The tick is not reset, so a new kit carries on from the label
    // already reached.
    m_loop = TaskHandle();
    if (!m_kit || !m_kit->clock())
        return;
    Platform::Clock *clock = m_kit->clock();
    QPointer<AskActivityTicker> self(this);
    m_loop = start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (self) {
            co_await clock->sleep(step, token);
            if (!self)
                co_return;
            ++self->m_tick;
            // Past the last label nothing changes on screen.
            emit self->shownChanged();
            // With five labels, a count from 0 ends at tick 4, after four steps or 9.6 s.
            if (self->m_tick >= AskViews::activityLabels().size() - 1)
                co_return;
        }
    });
}

void AskActivityTicker::setLabel(const QString &label)
{
    if (m_label == label)
        return;
    m_label = label;
    emit shownChanged();
}

QString AskActivityTicker::shown() const
{
    // The loop keeps counting while a set label hides the rotation, so clearing that label shows
    // the one reached by then, not the first.
    return m_label.isEmpty() ? AskViews::activityLabel(m_tick) : m_label;
}

} // namespace Velto

#include "moc_AskViewKit.cpp"
