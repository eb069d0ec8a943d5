#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

namespace Velto::Design {

/// The shared look: six colours, seven fonts, the colour-lightening rule,
/// the standard curves and the clock decorations take their phase from.
/// Light on dark everywhere: every grey is white at an opacity.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor tertiary READ tertiary CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor fill READ fill CONSTANT)
    Q_PROPERTY(QColor dialogFill READ dialogFill CONSTANT)
    /// The outline of whatever has the keyboard focus.
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)

    Q_PROPERTY(QFont vtTitle READ vtTitle CONSTANT)
    Q_PROPERTY(QFont vtSubtitle READ vtSubtitle CONSTANT)
    Q_PROPERTY(QFont vtHeading READ vtHeading CONSTANT)
    Q_PROPERTY(QFont vtBody READ vtBody CONSTANT)
    Q_PROPERTY(QFont vtLabel READ vtLabel CONSTANT)
    Q_PROPERTY(QFont vtCaption READ vtCaption CONSTANT)
    Q_PROPERTY(QFont vtMono READ vtMono CONSTANT)

    Q_PROPERTY(QEasingCurve easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QEasingCurve easeInOut READ easeInOut CONSTANT)
    Q_PROPERTY(QEasingCurve pressSpring READ pressSpring CONSTANT)
    Q_PROPERTY(int pressSpringMs READ pressSpringMs CONSTANT)
    Q_PROPERTY(QEasingCurve tabsSpring READ tabsSpring CONSTANT)
    Q_PROPERTY(int tabsSpringMs READ tabsSpringMs CONSTANT)
    Q_PROPERTY(QEasingCurve centreSpring READ centreSpring CONSTANT)
    Q_PROPERTY(int centreSpringMs READ centreSpringMs CONSTANT)

    /// The desktop's reduce-motion preference; decorations stand still while set.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    explicit Theme(QObject *parent = nullptr);

    static QColor primary();
    static QColor text();
    static QColor secondary();
    static QColor tertiary();
    static QColor hairline();
    static QColor fill();
    /// The near-black card colour of dialogs, side panels and notices.
    static QColor dialogFill();
    /// The primary colour lightened until it stands out on every fill.
    static QColor focusRing();

    static QFont vtTitle();
    static QFont vtSubtitle();
    static QFont vtHeading();
    static QFont vtBody();
    static QFont vtLabel();
    static QFont vtCaption();
    static QFont vtMono();

    /// The system font at `pixels` logical pixels (fractions kept), weight
    /// and design given. Sizes in the design are logical pixels, never
    /// points that scale with the screen's DPI.
    Q_INVOKABLE static QFont font(double pixels, int weight = QFont::Normal, bool monospaced = false);
    /// The point size that renders `pixels` logical pixels at `logicalDpi`.
    static double pointSizeForPixels(double pixels, double logicalDpi);

    /// `color` moved toward white by `fraction` (clamped to 0...1), alpha kept;
    /// an invalid colour comes back unchanged.
    Q_INVOKABLE static QColor lighten(const QColor &color, double fraction);
    /// `color` with its alpha multiplied by `opacity`.
    Q_INVOKABLE static QColor alpha(const QColor &color, double opacity);

    static QEasingCurve easeOut();
    static QEasingCurve easeInOut();
    static QEasingCurve pressSpring();
    static int pressSpringMs();
    static QEasingCurve tabsSpring();
    static int tabsSpringMs();
    static QEasingCurve centreSpring();
    static int centreSpringMs();

    /// Seconds since 1 January 2001 00:00 UTC: the phase of every clock-driven
    /// decoration, so two of them turn in step and a rebuilt view does not
    /// restart.
    Q_INVOKABLE static double referenceSeconds();
    /// The brand mark's spin angle (degrees) at reference time `t`.
    Q_INVOKABLE static double markAngle(double t);
    /// The border beam's window angle and hue swing (degrees) at time `t`.
    Q_INVOKABLE static double beamAngle(double t, double period);
    Q_INVOKABLE static double beamHue(double t);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

signals:
    void reduceMotionChanged();

private:
    bool m_reduceMotion = false;
};

} // namespace Velto::Design
