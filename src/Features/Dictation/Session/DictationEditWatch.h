#pragma once

#include "Backend/APIClient.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Records/LearnSync.h"
#include "Features/Dictation/Session/HistorySync.h"
#include "Features/Dictation/Session/SessionOwner.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class DictationLog;

class DictationDictionary;
class DictationHistory;
class DictationLearned;
class DictationSync;
class FocusProbe;
class SessionRecord;
class Settings;

namespace Platform {
class Clock;
class UserDefaults;
} // namespace Platform

/// The stage after the words landed: 30 s later it reads the field again,
/// records an edit for the history upload and learns from what the user
/// kept (style, letters, spellings on this computer, lessons for the
/// account, romanised spellings). Main thread only.
class DictationEditWatch : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on. Pointers must outlive it; `settings` and
    /// `probe` may be missing (no letters votes, no default field reader).
    struct Deps {
        Platform::Clock *clock = nullptr;
        Platform::UserDefaults *defaults = nullptr;
        APIClient api;
        DictationHistory *history = nullptr;
        DictationDictionary *dictionary = nullptr;
        DictationLearned *learned = nullptr;
        /// The history sync, whose installation id the learning sync sends.
        DictationSync *sync = nullptr;
        Settings *settings = nullptr;
        FocusProbe *probe = nullptr;
        /// Asks the history sync to drain soon.
        SyncNudge *syncNudge = nullptr;

        Hooks hooks() const;
    };

    /// How the watch reads the field back; the focus probe's by default.
    /// With neither no watch starts.
    struct FieldReader {
        std::function<QCoro::Task<bool>(FocusTarget)> sameTarget;
        std::function<QCoro::Task<std::optional<QString>>(FocusTarget)> readValue;

        Hooks hooks() const;
    };

    static constexpr int editWatchMs = 30'000;

    DictationEditWatch(Deps deps, const SessionView &view, const SessionRules &rules, DictationLog &log,
                       QObject *parent = nullptr);
    ~DictationEditWatch() override;

    void setFieldReader(FieldReader reader) { m_fieldReader = std::move(reader); }
    /// Every seam the stage was built and set up with ("Deps.probe",
    /// "FieldReader.readValue", ...).
    Hooks hooks() const;

    /// Starts the watch of the words typed for `session` into `target`,
    /// once per dictation and only for a readable field.
    void schedule(const SessionPtr &session, const FocusTarget &target);
    /// Whether no newer dictation typed into the session's field.
    bool stillOwns(const SessionRecord &session) const;
    /// The ownership rule on two targets (`newer`: the current session's).
    static bool ownsField(const std::optional<FocusTarget> &mine, const std::optional<FocusTarget> &newer);
    /// Learns once per session from `kept`, the field's text after the user's edits.
    void learn(const SessionPtr &session, const QString &typed, const QString &kept, const FocusTarget &target);
    /// The lessons offered to the account: at most 4, none refused or known before.
    QList<LearnItem> learnItems(const QString &typed, const QString &kept, const std::optional<QString> &app) const;
    /// Sends the words and pairs learned here before the learn route was
    /// used, once per installation, and applies what the account did.
    QCoro::Task<> backfillLessons();
    /// The one learning sync, made on first use with the history sync's id.
    LearnSync *learnSync();

signals:
    /// The account offer of a session ended (tests wait on it).
    void learnOffered(const QString &clientKey);

private:
    void offerToAccount(const SessionPtr &session, const QString &typed, const QString &kept,
                        const FocusTarget &target);
    /// The account's answer: accepted lessons promoted, refused ones remembered.
    void apply(const LearnSync::Outcome &outcome);
    LearnSync::Gate gate(bool verified) const;
    static QCoro::Task<> run(QPointer<DictationEditWatch> self, SessionPtr session, FocusTarget target, QString typed);
    static QCoro::Task<> runOffer(QPointer<DictationEditWatch> self, QString clientKey, QList<LearnItem> items,
                                  LearnSync::Gate gate);

    Deps m_deps;
    const SessionView &m_view;
    const SessionRules &m_rules;
    DictationLog &m_log;
    FieldReader m_fieldReader;
    std::unique_ptr<LearnSync> m_learnSync;
    QSet<QString> m_watchedKeys; // sessions a watch started for
    QSet<QString> m_learnedKeys; // sessions learning ran for
};

} // namespace Velto
