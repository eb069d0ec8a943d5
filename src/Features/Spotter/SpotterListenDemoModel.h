#pragma once

#include "Core/Async/Tasks.h"
#include <QtCore/QAbstractItemModel>
#include "Features/Spotter/SpotterDemoKit.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace Velto {

/// The listen step's demo: a pretend listening session with a running
/// clock, sample lines heard one after the other and Spotter's suggestion.
/// Scripted: it opens no microphone and sends nothing, and its timings do
/// not follow reduced motion.
///
/// The session starts when the view is complete and again on each change of
/// phase, from zero. In the middle phase, every second on the kit's clock
/// the clock moves on, and at 1, 3 and 5 seconds one more thing is heard:
/// a line, or once every line is heard, the suggestion. Leaving the middle
/// phase stops the clock and clears what was heard. A wait cut short by a
/// change of phase still takes its tick, but a session no longer current
/// changes nothing on screen. Main thread.
class SpotterListenDemoModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Velto::SpotterDemoKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    /// The tour's phase on the listen step: 0 not yet listening, 1
    /// listening, 2 stopped.
    Q_PROPERTY(int phase READ phaseValue WRITE setPhaseValue NOTIFY phaseChanged)
    /// The sample conversation: a list model with roles speaker and text
    /// (SpotterTourSamples.lines), read again whenever its rows change.
    /// Anything else, or none, is no lines.
    Q_PROPERTY(QObject *lines READ linesSource WRITE setLinesSource NOTIFY linesChanged)
    Q_PROPERTY(int heard READ heard NOTIFY shownChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY shownChanged)
    /// "Listening  0:05".
    Q_PROPERTY(QString clock READ clockText NOTIFY shownChanged)
    /// More was heard than there are lines: the suggestion shows.
    Q_PROPERTY(bool suggests READ suggests NOTIFY shownChanged)
public:
    enum class Phase { start, middle, done };
    struct Line {
        QString speaker;
        QString text;
        bool operator==(const Line &) const = default;
    };
    static constexpr std::chrono::milliseconds tick{1000};

    explicit SpotterListenDemoModel(QObject *parent = nullptr);
    ~SpotterListenDemoModel() override;

    SpotterDemoKit *kit() const { return m_kit; }
    void setKit(SpotterDemoKit *kit);
    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    int phaseValue() const { return int(m_phase); }
    void setPhaseValue(int phase);
    QList<Line> lines() const { return m_lines; }
    void setLines(const QList<Line> &lines);
    QObject *linesSource() const { return m_source; }
    /// Takes the lines from `model` from now on.
    void setLinesSource(QObject *model);

    int heard() const { return m_heard; }
    int seconds() const { return m_seconds; }
    QString clockText() const { return clockLabel(m_seconds); }
    QList<Line> heardLines() const { return m_lines.mid(0, m_heard); }
    bool suggests() const { return m_heard > m_lines.size(); }

    /// "Listening  m:ss": the minutes with as many digits as they need, the
    /// seconds with two.
    static QString clockLabel(int seconds);

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void kitChanged();
    void phaseChanged();
    void linesChanged();
    void shownChanged();

private:
    void restart();
    void setCounters(quint64 run, int seconds, int heard);
    /// The lines as the source model has them now.
    void readSource();

    QPointer<SpotterDemoKit> m_kit;
    Phase m_phase = Phase::start;
    QPointer<QAbstractItemModel> m_source;
    QList<Line> m_lines;
    bool m_complete = true;
    int m_heard = 0;
    int m_seconds = 0;
    quint64 m_run = 0;
    TaskHandle m_task;
};

} // namespace Velto
