#include "Features/Spotter/SpotterListenDemoModel.h"

#include "Features/Spotter/SpotterDemoKit.h"
#include "Platform/Clock.h"

#include <QtCore/QVariantMap>

namespace Velto {

SpotterListenDemoModel::SpotterListenDemoModel(QObject *parent) : QObject(parent) {}

SpotterListenDemoModel::~SpotterListenDemoModel() = default;

void SpotterListenDemoModel::setKit(SpotterDemoKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
}

void SpotterListenDemoModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
    if (m_complete)
        restart();
}

void SpotterListenDemoModel::setPhaseValue(int phase)
{
    if (phase >= int(Phase::start) && phase <= int(Phase::done))
        setPhase(Phase(phase));
}

void SpotterListenDemoModel::setLines(const QList<Line> &lines)
{
    if (m_lines == lines)
        return;
    m_lines = lines;
    emit linesChanged();
    emit shownChanged();
}

QVariantList SpotterListenDemoModel::lineValues() const
{
    QVariantList out;
    for (const Line &line : m_lines)
        out << QVariantMap{{QStringLiteral("speaker"), line.speaker}, {QStringLiteral("text"), line.text}};
    return out;
}

void SpotterListenDemoModel::setLineValues(const QVariantList &values)
{
    QList<Line> lines;
    for (const QVariant &value : values) {
        const QVariantMap line = value.toMap();
        lines << Line{line.value(QStringLiteral("speaker")).toString(), line.value(QStringLiteral("text")).toString()};
    }
    setLines(lines);
}

QVariantList SpotterListenDemoModel::heardLines() const
{
    return lineValues().mid(0, m_heard);
}

QString SpotterListenDemoModel::clockLabel(int seconds)
{
    return QStringLiteral("Listening  %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void SpotterListenDemoModel::componentComplete()
{
    m_complete = true;
    restart();
}

void SpotterListenDemoModel::restart()
{
    // A new run first, so a cancelled run that resumes at once already
    // finds itself stale.
    const quint64 run = ++m_run;
    m_task = TaskHandle();
    setCounters(run, 0, 0);
    Platform::Clock *clock = m_kit ? m_kit->clock() : nullptr;
    if (m_phase != Phase::middle || !clock)
        return;
    m_task = start([self = QPointer<SpotterListenDemoModel>(this), clock, run](CancelToken token) -> QCoro::Task<> {
        int heard = 0;
        for (int ticks = 1;; ++ticks) {
            try {
                QCoro::Task<> sleeping = clock->sleep(tick, token);
                co_await std::move(sleeping);
            } catch (const Cancelled &) {
                // A cancelled wait ends at once; the tick after it still runs.
            }
            if (ticks == 1 || ticks == 3 || ticks == 5)
                ++heard;
            if (!self)
                co_return;
            self->setCounters(run, ticks, heard);
            if (token.isCancelled())
                co_return;
        }
    });
}

void SpotterListenDemoModel::setCounters(quint64 run, int seconds, int heard)
{
    if (run != m_run || (m_seconds == seconds && m_heard == heard))
        return;
    m_seconds = seconds;
    m_heard = heard;
    emit shownChanged();
}

} // namespace Velto

#include "moc_SpotterListenDemoModel.cpp"
