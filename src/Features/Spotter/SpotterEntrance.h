#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Spotter/SpotterDemoKit.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// When an item of a staggered group comes in: `on` turns true once,
/// SpotterMotion::staggerMs(index) after the view is complete, on the kit's
/// clock; with reduced motion at once. Main thread.
class SpotterEntrance : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Velto::SpotterDemoKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool on READ on NOTIFY onChanged)
public:
    explicit SpotterEntrance(QObject *parent = nullptr);
    ~SpotterEntrance() override;

    SpotterDemoKit *kit() const { return m_kit; }
    void setKit(SpotterDemoKit *kit);
    int index() const { return m_index; }
    void setIndex(int index);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool on() const { return m_on; }

    void classBegin() override {}
    /// The item is on screen: its wait starts.
    void componentComplete() override;

signals:
    void kitChanged();
    void indexChanged();
    void reduceMotionChanged();
    void onChanged();

private:
    void turnOn();

    QPointer<SpotterDemoKit> m_kit;
    int m_index = 0;
    bool m_reduceMotion = false;
    bool m_on = false;
    bool m_started = false;
    TaskHandle m_wait;
};

} // namespace Velto
