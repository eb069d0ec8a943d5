#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// A row of level bars: each bar has a fixed share of the swing (a sine
/// shape over its index), so equal levels always draw equal meters.
class LevelMeter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LevelBars)
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY changed)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(bool quiet READ quiet WRITE setQuiet NOTIFY changed)
    Q_PROPERTY(QList<qreal> heights READ heights NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
public:
    static constexpr double barWidth = 2;
    static constexpr double barGap = 2;
    /// Below this level the bars are grey.
    static constexpr double activeFrom = 0.02;

    explicit LevelMeter(QObject *parent = nullptr);

    /// Bar `i`'s height in points.
    static double barHeight(int i, double level, double height, bool quiet);
    /// Whether the bars are drawn in the accent colour (else white at 0.22).
    static bool isActive(double level, bool quiet) { return !quiet && level >= activeFrom; }

    double level() const { return m_level; }
    void setLevel(double level);
    int count() const { return m_count; }
    void setCount(int count);
    double height() const { return m_height; }
    void setHeight(double height);
    bool quiet() const { return m_quiet; }
    void setQuiet(bool quiet);
    QList<qreal> heights() const;
    bool active() const { return isActive(m_level, m_quiet); }

signals:
    void changed();

private:
    double m_level = 0;
    int m_count = 18;
    double m_height = 14;
    bool m_quiet = false;
};

} // namespace Velto
