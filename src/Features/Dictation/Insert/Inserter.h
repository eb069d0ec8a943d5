#pragma once

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Insert/FieldTyping.h"
#include "Features/Dictation/Insert/InsertLadder.h"
#include "Features/Dictation/Insert/LineBreakPolicy.h"
#include "Features/Dictation/Insert/RichPaste.h"
#include "Features/Dictation/Insert/TailReplacement.h"
#include "Core/Async/Tasks.h"
#include "Platform/Clipboard/Clipboard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
namespace Accessibility {
class Writer;
}
namespace Keys {
class KeyPoster;
struct KeyTally;
} // namespace Keys
} // namespace Platform

/// The one door through which dictated text reaches another application:
/// it re-reads the focus, walks the strategy ladder (accessibility write,
/// paste by keys or by the Edit menu, typed keys), reads the field back to
/// see whether the text arrived, demotes a way that failed silently, keeps
/// the user's clipboard and writes one log line per insert (never the
/// words).
///
/// Main thread. Writes to other applications run on its worker thread, one
/// at a time; writes to this process's own windows on the main thread.
///
/// Its methods are kept by what they do: Inserter.cpp (insert, paste, the
/// clipboard, copyOnly), InserterReplaceTail.cpp (replaceTail, undo),
/// InserterPictures.cpp (deliverPictures) and InserterKeys.cpp (selectAll,
/// pressReturn).
class Inserter final : public QObject, public FieldTyping {
    Q_OBJECT
public:
    struct Services {
        FocusProbe &probe;
        Platform::Accessibility::Desktop &desktop;  ///< accessibility on, own pid
        Platform::Accessibility::Writer &writer;    ///< other applications
        Platform::Accessibility::Writer &ownWriter; ///< this process's windows
        Platform::Keys::KeyPoster &keys;
        Platform::Clipboard &clipboard;
        Platform::Clock &clock;
        QString sourceId;                         ///< the source marker of staged text
        std::function<void(const QString &)> log; ///< empty: `dictationLog`
        DictationLog *dictationLog = nullptr;
    };

    /// How long each way's result is watched for, in ms.
    static constexpr int pasteBudgetMs = 500;
    static constexpr int keysBudgetMs = 300;
    static constexpr int accessibleBudgetMs = 200;
    static constexpr int pollMs = 25;
    /// The user's clipboard comes back this long after a paste whose
    /// arrival could not be seen (unless the target fetched it earlier).
    static constexpr int restoreGraceMs = 1200;
    static constexpr int menuDeadlineMs = 350;
    /// Keys the desktop takes later (its lent keyboard) are waited for
    /// while it keeps taking them; this long without a key taken or lost,
    /// the insert is reported as it stands.
    static constexpr int keysPatienceMs = 6000;

    explicit Inserter(Services services, QObject *parent = nullptr);
    ~Inserter() override;

    /// Types `text` into the focused field (or `target`'s, when the focus
    /// moved within its application to something that takes no text).
    /// Nothing is typed when `target`'s application closed or another one
    /// is in front (KeyDownTarget): NotTyped `moved`, with `target` as given.
    /// Never throws; every failure is an outcome.
    QCoro::Task<InsertResult> insert(QString text, FocusTarget target, std::optional<RichPaste> rich = {}) override;
    /// The way insert() would try first for `target` as it is now; none
    /// when it has no way here (nothing can be posted, nothing written).
    std::optional<InsertStrategy> firstWay(const FocusTarget &target);
    /// Pastes what is on the clipboard into `target`: the Edit menu first
    /// for Chromium, else (or failing that) Ctrl+V.
    QCoro::Task<bool> paste(FocusTarget target);

    /// Replaces the end of text typed into `target` (by `landedBy`): by
    /// accessibility when the text landed that way or the field's selection
    /// can be set, else by arrows, backspaces and typing or pasting. Once
    /// the backspaces are out, the new text always follows (unverified
    /// when the deletion never showed), and the deleted text is typed back
    /// when the new text can't go in. Never throws.
    QCoro::Task<ReplaceOutcome> replaceTail(TailReplacement replacement, FocusTarget target, InsertMethod landedBy);
    /// Deletes a text just inserted.
    QCoro::Task<ReplaceOutcome> undo(QString inserted, FocusTarget target, InsertMethod landedBy);
    /// Pastes each picture file into the field after the words while its
    /// application stays in front; what can't be pasted there is left on
    /// the clipboard with `clipboardText`. Returns how many were pasted.
    QCoro::Task<int> deliverPictures(QStringList files, FocusTarget target, QString clipboardText) override;
    /// Copies `text` for the user; a pending restore no longer overwrites it.
    void copyOnly(const QString &text) override;
    /// Presses Return (held 8 ms, no modifier) when `target`'s application
    /// takes actions, keys can be posted and it is still in front.
    QCoro::Task<bool> pressReturn(FocusTarget target) override;
    /// Selects all in `target`'s field (Ctrl+A held 8 ms) when keys can be
    /// posted and its application is still in front; false otherwise.
    QCoro::Task<bool> selectAll(FocusTarget target, CancelToken cancel = {});
    /// Ctrl+A: key down, 8 ms, key up; the keys go up even when `cancel`
    /// fires meanwhile. False when a key could not be posted.
    QCoro::Task<bool> postSelectAll(CancelToken cancel = {});

    /// "secure" or "moved" when text typed into `target` can't be touched
    /// now; none otherwise.
    static std::optional<QString> replaceGuard(const FocusTarget &target, const FocusTarget &now);
    /// The UTF-16 range of the `deleteCount` characters that end
    /// `keepSuffix` characters before the caret.
    static std::optional<Platform::Accessibility::TextRange> tailRange(const QString &beforeCaret, qint64 caret,
                                                                       int deleteCount, int keepSuffix);
    /// "complex_script" when keys can't be trusted to delete and step over
    /// the characters; none otherwise.
    static std::optional<QString> keysPathRefusal(const TailReplacement &replacement,
                                                  const std::optional<FieldRead> &before);
    /// How many characters at the end of `field` are `typed` (one more or
    /// one fewer for a trailing space); none when the user changed them.
    static std::optional<int> ownTail(const QString &field, const QString &typed);

    static constexpr int replaceKeysLimit = 120;
    static constexpr int blindDeleteLimit = 40;
    static constexpr int deletionCheckMs = 300;
    static constexpr int blindPauseMs = 60;
    static constexpr int firstPictureAfterAccessibleMs = 120;
    static constexpr int firstPictureMs = 250;
    static constexpr int picturePauseMs = 320;
    static constexpr int picturesRestoreMs = 3000;

    /// NFC; curly quotes straight; no-break, figure and narrow no-break
    /// spaces plain; one trailing space dropped.
    static QString normalise(const QString &text);

    const InsertLadder &ladder() const { return m_ladder; }
    InsertLadder &ladder() { return m_ladder; }
    std::optional<InsertMethod> lastMethod() const { return m_lastMethod; }
    std::optional<InsertStrategy> lastStrategy() const { return m_lastStrategy; }
    /// Tries only these ways, in order, whatever the class (the dictation
    /// self-test checks each way on its own); none: the ladder.
    void onlyTry(std::optional<QList<InsertStrategy>> strategies) { m_only = std::move(strategies); }
    /// Corrections of pasted or typed text skip the accessibility way (the
    /// self-test checks the keys way on fields that take both).
    void replaceOnlyByKeys(bool only) { m_replaceByKeys = only; }
    /// Whether a restore of the user's clipboard is still owed.
    bool restorePending() const { return m_pending.has_value(); }

    enum class Verdict { confirmed, untouched, unclear };

private:
    struct Pending {
        Platform::ClipboardSnapshot snapshot;
        int changeCount = 0;
    };

    enum class AccessibleAnswer { decided, fallBack };
    struct AccessibleReplace {
        AccessibleAnswer answer = AccessibleAnswer::fallBack;
        std::optional<ReplaceOutcome> outcome;
    };
    QCoro::Task<AccessibleReplace> replaceViaAccessible(TailReplacement r, FocusTarget target, InsertMethod landedBy);
    QCoro::Task<ReplaceOutcome> replaceViaKeys(TailReplacement r, FocusTarget target, InsertMethod landedBy);
    QCoro::Task<bool> selectRange(FocusTarget target, Platform::Accessibility::TextRange range);
    QCoro::Task<std::optional<Platform::Accessibility::TextRange>> selectedRange(FocusTarget target);
    void leaveArtifact(const QString &text, const QStringList &files);
    /// Whether a key may follow the words in `target`: its application
    /// takes actions, keys can be posted and it is still in front.
    bool mayPressAfterWords(const FocusTarget &target) const;

    /// The poster's tally once every key accepted was taken or lost (or
    /// none moved for keysPatienceMs).
    QCoro::Task<Platform::Keys::KeyTally> settledKeys();
    QCoro::Task<Verdict> verify(QString sent, FieldRead before, FocusTarget target, int budgetMs);
    QCoro::Task<bool> writeSelectedText(FocusTarget target, QString text);
    QCoro::Task<bool> pressPasteMenu(qint32 pid);
    template <typename T, typename F>
    QCoro::Task<T> onTarget(qint32 pid, F work);

    // The user's clipboard around our pastes.
    Platform::ClipboardSnapshot snapshotForWrite();
    Pending stage(const QString &text, const std::optional<RichPaste> &rich);
    void restoreNow(const Pending &pending);
    void scheduleRestore(const Pending &pending, int delayMs);
    void fireRestore(int expected);

    void writeLog(const QString &line);
    QString outcomeLine(const FocusTarget &target, const QString &word, bool verified, qint64 startMs) const;

    Services m_s;
    InsertLadder m_ladder;
    std::optional<Pending> m_pending;
    TaskHandle m_restoreTask;
    std::optional<QList<InsertStrategy>> m_only;
    std::optional<InsertMethod> m_lastMethod;
    std::optional<InsertStrategy> m_lastStrategy;
    bool m_askedForPostEvents = false;
    bool m_replaceByKeys = false;
    QThreadPool m_worker;
};

} // namespace Velto
