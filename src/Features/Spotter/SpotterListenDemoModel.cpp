/*
 * Plays a scripted listening session by counting ticks of the kit's clock and deriving from them
 * how much has been heard. Completion of the view and later phase changes lead to restart, which
 * retires the old run, zeroes the counters and starts a new coroutine in the middle phase only.
 * The coroutine reports back through setCounters, where the run number decides whether it still
 * counts. Sample lines arrive separately, copied from the source model, and do not affect the
 * timing.
 */
#include "Features/Spotter/SpotterListenDemoModel.h"

#include "Features/Spotter/SpotterDemoKit.h"
#include "Platform/Clock.h"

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
    // While QML is still setting properties no session starts; componentComplete starts it once
    // they are all in place.
    if (m_complete)
        restart();
}

void SpotterListenDemoModel::setPhaseValue(int phase)
{
    // A number outside 0 to 2 is ignored and the current phase stays.
    if (phase >= int(Phase::start) && phase <= int(Phase::done))
        setPhase(Phase(phase));
}

void SpotterListenDemoModel::setLines(const QList<Line> &lines)
{
    if (m_lines == lines)
        return;
    m_lines = lines;
    emit linesChanged();
    // Whether the suggestion shows depends on the number of lines, so new lines can change it
    // without a tick.
    emit shownChanged();
}

void SpotterListenDemoModel::setLinesSource(QObject *source)
{
    // The cast gives null for an object that is not a list model, which then counts as no source
    // and empties the lines.
    auto *model = qobject_cast<QAbstractItemModel *>(source);
    if (m_source == model)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = model;
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &SpotterListenDemoModel::readSource);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SpotterListenDemoModel::readSource);
        connect(model, &QAbstractItemModel::rowsInserted, this, &SpotterListenDemoModel::readSource);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SpotterListenDemoModel::readSource);
        connect(model, &QAbstractItemModel::rowsMoved, this, &SpotterListenDemoModel::readSource);
        connect(model, &QAbstractItemModel::dataChanged, this, &SpotterListenDemoModel::readSource);
    }
    emit linesChanged();
    readSource();
}

void SpotterListenDemoModel::readSource()
{
    QList<Line> lines;
    if (m_source) {
        const QHash<int, QByteArray> roles = m_source->roleNames();
        // A role name the model lacks becomes -1.
        const int speaker = roles.key("speaker", -1), text = roles.key("text", -1);
        for (int row = 0; row < m_source->rowCount(); ++row) {
            const QModelIndex index = m_source->index(row, 0);
            lines << Line{m_source->data(index, speaker).toString(), m_source->data(index, text).toString()};
        }
    }
    setLines(lines);
}

QString SpotterListenDemoModel::clockLabel(int seconds)
{
    // 65 seconds gives 1:05, as the second number is padded to two digits with a zero.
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
            // Heard becomes 1, 2 and 3 at ticks 1, 3 and 5. With two sample lines the third
            // exceeds their count and brings the suggestion; after that only the clock moves on.
            if (ticks == 1 || ticks == 3 || ticks == 5)
                ++heard;
            // The model may have been destroyed during the wait, so the pointer is tested before
            // each use.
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
    // A run that has been replaced fails the first test, so its last tick cannot overwrite the
    // zeroed counters.
    if (run != m_run || (m_seconds == seconds && m_heard == heard))
        return;
    m_seconds = seconds;
    m_heard = heard;
    emit shownChanged();
}

} // namespace Velto

#include "moc_SpotterListenDemoModel.cpp"
