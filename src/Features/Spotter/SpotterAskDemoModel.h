#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Spotter/SpotterDemoKit.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace Velto {

/// The ask step's demo: a pretend front window that Spotter reads once the
/// user pressed the ask shortcut, then a typed sample answer. Scripted: it
/// reads no screen and sends nothing.
///
/// The reading starts when the view is complete and again on each change of
/// `running`: the screen is unread, and while running it counts as read
/// `readDelay` later on the kit's clock (at once with reduced motion, as
/// `reduceMotion` reads when the wait begins). A wait cut short by a new
/// `running` still takes its next step, but a reading no longer current
/// changes nothing on screen. Main thread.
class SpotterAskDemoModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Velto::SpotterDemoKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool read READ read NOTIFY shownChanged)
    /// 0 waiting for the shortcut, 1 reading the screen, 2 the answer.
    Q_PROPERTY(int stage READ stageValue NOTIFY shownChanged)
    /// The pretend window's ring: while it is being read.
    Q_PROPERTY(bool ring READ ring NOTIFY shownChanged)
public:
    enum class Stage { waiting, reading, answered };
    static constexpr std::chrono::milliseconds readDelay{1100};

    explicit SpotterAskDemoModel(QObject *parent = nullptr);
    ~SpotterAskDemoModel() override;

    SpotterDemoKit *kit() const { return m_kit; }
    void setKit(SpotterDemoKit *kit);
    bool running() const { return m_running; }
    void setRunning(bool running);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool read() const { return m_read; }
    Stage stage() const;
    int stageValue() const { return int(stage()); }
    bool ring() const { return stage() == Stage::reading; }

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void kitChanged();
    void runningChanged();
    void reduceMotionChanged();
    void shownChanged();

private:
    void restart();
    void setRead(quint64 run, bool read);

    QPointer<SpotterDemoKit> m_kit;
    bool m_running = false;
    bool m_reduceMotion = false;
    bool m_complete = true;
    bool m_read = false;
    quint64 m_run = 0;
    TaskHandle m_task;
};

} // namespace Velto
