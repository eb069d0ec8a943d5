/*
 * Types a text out by moving a count of shown characters along a table of character boundaries,
 * from which shownText cuts the visible part. A changed text or the end of QML setup calls
 * restart, which drops the running task and either shows everything or starts a coroutine on the
 * kit's clock. Setting the kit or the motion flag restarts nothing, so both count from the next
 * restart.
 */
#include "Features/Spotter/SpotterTypewriterModel.h"

#include "Features/Spotter/SpotterDemoKit.h"
#include "Features/Spotter/SpotterMotion.h"
#include "Platform/Clock.h"

#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace Velto {

SpotterTypewriterModel::SpotterTypewriterModel(QObject *parent) : QObject(parent) {}

SpotterTypewriterModel::~SpotterTypewriterModel() = default;

void SpotterTypewriterModel::setKit(SpotterDemoKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
}

void SpotterTypewriterModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // UTF-16 offsets, so a cut never splits a combined accent: "ae" plus a combining acute gives
    // 0, 1, 3, a length of 2. Empty text leaves {0}, a length of 0.
    m_bounds = {0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    while (finder.toNextBoundary() > 0)
        m_bounds << int(finder.position());
    emit textChanged();
    if (m_complete)
        restart();
}

void SpotterTypewriterModel::setReduceMotion(bool reduce)
{
    // Read when typing starts: a text already typing keeps on.
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

QString SpotterTypewriterModel::shownText() const
{
    // value gives 0 for an index past the table, so a count left from a longer text reads as no
    // text until restart resets it.
    return m_text.left(m_bounds.value(m_shown));
}

void SpotterTypewriterModel::componentComplete()
{
    m_complete = true;
    restart();
}

void SpotterTypewriterModel::restart()
{
    m_task = TaskHandle();
    const int count = length();
    if (m_reduceMotion) {
        setShown(count);
        setTyping(false);
        return;
    }
    setShown(0);
    Platform::Clock *clock = m_kit ? m_kit->clock() : nullptr;
    if (!clock) {
        // Nothing to wait on: the text shows whole rather than never.
        setShown(count);
        return;
    }
    setTyping(true);
    m_task = start([self = QPointer<SpotterTypewriterModel>(this), clock, count](CancelToken token) -> QCoro::Task<> {
        int shown = 0;
        while (shown < count && !token.isCancelled()) {
            // With steps of three, a text of 7 characters shows 3, 6, then 7.
            shown = std::min(shown + SpotterMotion::typeStep, count);
            if (!self)
                co_return;
            self->setShown(shown);
            // A wait cut short is ignored; the loop's test then ends the task.
            try {
                const std::chrono::milliseconds step(SpotterMotion::typeStepMs);
                QCoro::Task<> wait = clock->sleep(step, token);
                co_await std::move(wait);
            } catch (const Cancelled &) {
            }
        }
        // A cancelled task leaves the flag alone, because the restart that replaced it may have
        // set it again for its own run.
        if (self && !token.isCancelled())
            self->setTyping(false);
    });
}

void SpotterTypewriterModel::setShown(int shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void SpotterTypewriterModel::setTyping(bool typing)
{
    if (m_typing == typing)
        return;
    m_typing = typing;
    emit typingChanged();
}

} // namespace Velto

#include "moc_SpotterTypewriterModel.cpp"
