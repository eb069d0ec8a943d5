#pragma once

#include "Models/NoteDetail.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/QQmlEngine>

#include <optional>

// What the rows and the chrome of a note's sections show: the time chip,
// the section label, the two tabs, the takeaway and topic rows, the action
// item, decision and question rows and the side panels. The views draw
// these values and decide nothing themselves.

namespace Velto {

/// A row is the one being heard when its start and the position are both
/// known and equal (exactly: the position passes a start in one tick).
bool isCurrentRow(std::optional<qint64> startMs, std::optional<qint64> currentMs);

/// The time chip of a row.
struct ChipLook {
    bool room = false;   ///< false without a moment: no size, no clicks
    QString clock;       ///< "1:05"
    QString help;        ///< "Play from 1:05"
    double fade = 0;     ///< 1 while the row is hovered; animated
    bool pinned = false; ///< the current row's chip shows at once, unfaded
    QColor tint;         ///< the fill behind the clock
    QColor textColor;
    double opacity() const { return pinned ? 1.0 : fade; }
};
ChipLook chipLook(std::optional<qint64> ms, bool shown, bool current, bool hovering);

/// One of the note's two tabs.
struct NoteTab {
    QString value; ///< "Notes" or "Transcript", what the page stores
    QString label; ///< "AI Summary" or "Transcript"
    QString count; ///< digits, or empty when none is shown
    bool selected = false;
    QString help; ///< the label, plus the switching key on the other tab
    QColor textColor;
};
/// "Notes" then "Transcript"; a selection that is neither selects neither.
/// `key` is the label of the key that switches tabs ("Ctrl+T").
QList<NoteTab> noteTabs(const QString &selection, qint64 transcriptCount, const QString &key);
/// The label of the tab-switching key in this desktop's form.
QString tabSwitchKey();

/// A takeaway line as its row draws it.
struct TakeawayLook {
    QString lead;
    std::optional<QString> rest;
    int leadWeight = 400;     ///< QFont weight: semibold over a rest
    double leadOpacity = 0.9; ///< full over a rest
};
TakeawayLook takeawayLook(const QString &text);

/// One run of the owner-and-due line: its text, colour and weight.
struct TextRun {
    QString text;
    QColor color;
    int weight = 400;
    bool operator==(const TextRun &) const = default;
};
/// The assignee as written, " · ", the due label; faint when done.
QList<TextRun> ownerAndDueRuns(const std::optional<QString> &assignee, bool isMine,
                               const std::optional<QString> &dueLabel, bool dueIsToday, bool done);

/// What the line under an action item's text shows.
enum class Subline { None, Error, Undo, Owner };
Subline sublineFor(bool hasError, bool done, bool showUndo, bool ownerLineEmpty);

/// The face of an action item's ring.
struct RingLook {
    QColor disc;
    QColor outline;
    QString glyph; ///< "spinner", "check" or empty
    QString help;  ///< "Mark done" / "Mark open"
};
RingLook ringLook(bool done, bool pending, bool hovering);

/// The item map a row is given, from the note's action item: text,
/// assignee, dueHint, dueDate, status, startMs (each only when present),
/// isMine, dueLabel (when there is one) and dueIsToday.
QVariantMap actionItemMap(const ActionItem &item, const DateLabels::Context &context = {});
/// The participants panel's list: {name, role} with role only when present.
QVariantList participantRows(const QList<Participant> &people);
/// A moment for a view: the number, or undefined when absent.
QVariant optionalMs(std::optional<qint64> ms);

/// A moment given by a view: a number, else absent (undefined, null).
std::optional<qint64> msFromVariant(const QVariant &value);

/// The current-row rule as an object a row keeps: the position is written
/// to it four times a second and `current` notifies only when it flips, so
/// a tick costs each row one property write (a call into NoteRows from a
/// binding costs several times more).
class CurrentRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Milliseconds, or undefined.
    Q_PROPERTY(QVariant startMs READ startMs WRITE setStartMs NOTIFY startMsChanged)
    /// The position while the player holds this note, or undefined.
    Q_PROPERTY(QVariant currentMs READ currentMs WRITE setCurrentMs NOTIFY currentMsChanged)
    Q_PROPERTY(bool current READ current NOTIFY currentChanged)
public:
    using QObject::QObject;
    QVariant startMs() const;
    void setStartMs(const QVariant &ms);
    QVariant currentMs() const;
    void setCurrentMs(const QVariant &ms);
    bool current() const { return m_current; }

signals:
    void startMsChanged();
    void currentMsChanged();
    void currentChanged();

private:
    void update();
    std::optional<qint64> m_start;
    std::optional<qint64> m_position;
    bool m_current = false;
};

/// The same decisions for the views, as maps they bind to.
class NoteRowLooks : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NoteRows)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static bool isCurrent(const QVariant &startMs, const QVariant &currentMs);
    /// {room, clock, help, fade, pinned, tint, textColor}
    Q_INVOKABLE static QVariantMap chip(const QVariant &ms, bool shown, bool current, bool hovering);
    /// True for a value given (not undefined or null).
    Q_INVOKABLE static bool present(const QVariant &value);
    /// True for a text given and not empty.
    Q_INVOKABLE static bool hasText(const QVariant &value);
    /// [{value, label, count, selected, help, textColor}]
    Q_INVOKABLE static QVariantList tabs(const QString &selection, int transcriptCount);
    /// The position of the selected tab, -1 for none.
    Q_INVOKABLE static int selectedTab(const QString &selection);
    /// {lead, rest, split, leadWeight, leadOpacity}
    Q_INVOKABLE static QVariantMap takeaway(const QString &text);
    /// The start of the point at `index`: a number, else undefined (a list
    /// shorter than the points, or null at that place).
    Q_INVOKABLE static QVariant startAt(const QVariant &starts, int index);
    /// Done when the status is exactly "done".
    Q_INVOKABLE static bool isDone(const QVariant &item);
    /// {done, text, textOpacity, struck, subline ("error", "undo", "owner",
    /// ""), errorText, runs [{text, color, weight}]}
    Q_INVOKABLE static QVariantMap actionItem(const QVariant &item, const QVariant &error, bool showUndo);
    /// The body font, struck through for a done item.
    Q_INVOKABLE static QFont itemFont(bool struck);
    /// {disc, outline, glyph, help}
    Q_INVOKABLE static QVariantMap ring(bool done, bool pending, bool hovering);
};

} // namespace Velto
