#pragma once

#include "Features/Dictation/Records/DictationSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <limits>

namespace Velto {

/// What one row of the dictation history shows of its dictation.
namespace HistoryRow {

/// The start time as the clock shows it, in `zone`.
QString clock(const DictationSession &item, const QLocale &locale, const QTimeZone &zone);
/// In place of a text not kept: "12 words (text not kept)", "1 word ...".
QString notKept(const DictationSession &item, const QLocale &locale);
/// The line under the text: the app ("Unknown app" when none was recorded,
/// nothing when it was empty), then " · <n> words" when the text was kept.
QString meta(const DictationSession &item);

} // namespace HistoryRow

/// One history row's view state: whether its text is clipped at four lines,
/// whether it is open, and what that makes the row offer. The view writes
/// the two measured heights (the text as shown and a hidden full copy,
/// both after layout); a click opens or closes.
class HistoryRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double shownHeight READ shownHeight WRITE setShownHeight NOTIFY measuredChanged)
    Q_PROPERTY(double fullHeight READ fullHeight WRITE setFullHeight NOTIFY measuredChanged)
    Q_PROPERTY(bool clipped READ clipped NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    /// Whether a click opens or closes the row (it then acts as a button).
    Q_PROPERTY(bool opens READ opens NOTIFY changed)
    /// After the meta line: " · Show all", " · Show less" or nothing.
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY changed)
    /// The accessibility hint: "Shows all of it", "Shows less" or nothing.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    /// How many lines the text shows: four, or all of them while open.
    Q_PROPERTY(int lines READ lines NOTIFY changed)
public:
    static constexpr int clipLines = 4;

    explicit HistoryRowState(QObject *parent = nullptr) : QObject(parent) {}

    double shownHeight() const { return m_shown; }
    void setShownHeight(double height);
    double fullHeight() const { return m_full; }
    void setFullHeight(double height);
    bool clipped() const { return m_clipped; }
    bool expanded() const { return m_expanded; }
    bool opens() const { return m_clipped || m_expanded; }
    QString toggleText() const;
    QString hint() const;
    int lines() const { return m_expanded ? std::numeric_limits<int>::max() : clipLines; }

    /// A click on the row outside its buttons.
    Q_INVOKABLE void click();
    /// The clip decided from the two heights: none while open (it keeps the
    /// value it had when opened) or before both are measured; otherwise
    /// clipped when the full text is more than a point taller.
    static bool clippedAfter(bool clipped, bool expanded, double shown, double full);

signals:
    void measuredChanged();
    void changed();

private:
    void measure();

    double m_shown = 0;
    double m_full = 0;
    bool m_clipped = false;
    bool m_expanded = false;
};

} // namespace Velto
