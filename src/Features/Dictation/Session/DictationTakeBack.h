#pragma once

#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Session/FocusReader.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/TakeBackWork.h"
#include "Features/Dictation/Session/TypedTail.h"

#include <QtCore/QObject>

#include <memory>

namespace Velto {

class DictationLog;

class DictationWidget;
class FocusProbe;
class SessionRecord;

/// Taking typed words back: the island's Undo, the spoken "undo that"
/// (which acts on the dictation before the one that heard it) and "Use my
/// words". Each reads the field first and touches it only when the
/// dictation's own words still end it before the caret, so no character
/// the user typed afterwards is ever deleted. Main thread only.
class DictationTakeBack : public QObject, public TakeBackWork {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on. Pointers must outlive it; without a
    /// `tail` the field is read through `probe` and nothing is replaced.
    struct Deps {
        TypedTail *tail = nullptr;
        FocusProbe *probe = nullptr;
        /// Reads the focus now, as a press reads it (the preparing stage);
        /// none: nothing is focused.
        FocusReader *focus = nullptr;
        /// Shows the sentences of a take-back that can't be done.
        DictationWidget *widget = nullptr;

        Hooks hooks() const;
    };

    DictationTakeBack(Deps deps, DictationLog &log, QObject *parent = nullptr);
    ~DictationTakeBack() override;

    Hooks hooks() const { return m_deps.hooks(); }

    /// The island's Undo: deletes `typed` from the field, only when the
    /// field still ends with it before the caret.
    QCoro::Task<> undoTyped(QString typed, FocusTarget target, InsertMethod landedBy, SessionPtr session) override;
    /// The island's "Use my words": puts the words as said in place of `typed`.
    QCoro::Task<> putBack(FocusTarget target, QString typed, QString asSaid, SessionPtr session,
                          InsertMethod landedBy) override;
    /// The spoken "undo that": takes back the previous concluded dictation.
    void undoPrevious();
    /// The owner's current session changed: the one it replaced is kept
    /// aside when it typed something, for the spoken undo.
    void follow(const SessionPtr &current);
    /// The concluded dictation before the current one (kept when the next is prepared).
    SessionPtr previousSession() const { return m_previous; }
    /// "replaced(method: ax, verified: true)" or "skipped(\"changed\")".
    static QString outcomeText(const ReplaceOutcome &outcome);

signals:
    /// `typed` left the field; its history line is the owner's.
    void takenBack(const SessionPtr &session, const QString &typed, InsertMethod landedBy, qint64 words);
    /// The words as said replaced `typed` in the field.
    void wordsPutBack(const SessionPtr &session, const QString &asSaid, InsertMethod landedBy, qint64 words,
                      int changedChars);
    /// A "Use my words" ended, put back or refused: the trace line may go.
    void putBackEnded();

private:
    struct FieldCheck {
        std::optional<QString> skip;
        int count = 0; ///< characters of the field that are the typed text
        QString tail;  ///< those characters
    };
    /// Reads the focus and the field and checks that `typed` still ends the
    /// field before the caret: the guard's reason, "no_field",
    /// "unreadable", "changed" or "complex_script" when not.
    QCoro::Task<FieldCheck> checkField(FocusTarget target, QString typed, InsertMethod landedBy);

    Deps m_deps;
    DictationLog &m_log;
    SessionPtr m_seen;
    SessionPtr m_previous;
};

} // namespace Velto
