#pragma once

#include "Backend/APIClient.h"
#include "Features/Dictation/Records/DictationSession.h"
#include "Models/Dictation/DictationAccountRecords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QTimeZone>

#include <functional>
#include <optional>

namespace Velto {

class DictationHistory;

/// How a delete reaches this computer's copies. The dictation controller
/// provides it: `forget` erases one dictation (its history lines through the
/// sync's rewrite, so the upload offset stays right, and its captures);
/// `forgetAll` erases every one. Both run to their end before they return
/// and report nothing.
struct DictationForgetting {
    std::function<QCoro::Task<>(QString clientKey)> forget;
    std::function<QCoro::Task<>()> forgetAll;
};

/// The model behind the dictation page and the words list of the Dictation
/// settings: the service's numbers, the user's dictations (from the service,
/// from this computer's history, or a fixed set of samples), the dictionary,
/// and the state of loads, deletes and word additions. Main thread only; no
/// operation throws, each failure ends in a state and a sentence.
class DictationStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY sessionsChanged)
    Q_PROPERTY(int streak READ streak NOTIFY streakChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString addError READ addErrorText NOTIFY addErrorChanged)
    Q_PROPERTY(QString deleteError READ deleteErrorText NOTIFY deleteErrorChanged)
    Q_PROPERTY(bool deletingAll READ deletingAll NOTIFY deletingAllChanged)
    Q_PROPERTY(bool hasAny READ hasAny NOTIFY statsChanged)
public:
    /// The service calls of the store; each throws APIError on failure.
    struct Operations {
        std::function<QCoro::Task<DictationStats>(QString range, CancelToken)> stats;
        std::function<QCoro::Task<DictationSessions>(qint64 limit, std::optional<qint64> before, CancelToken)> sessions;
        std::function<QCoro::Task<DictionaryList>(CancelToken)> dictionary;
        std::function<QCoro::Task<>(QString id)> deleteSession;
        std::function<QCoro::Task<>()> deleteAll;
        std::function<QCoro::Task<DictionaryTerm>(QString term, std::optional<QString> replacement)> addTerm;
        std::function<QCoro::Task<>(QString id)> removeTerm;

        static Operations fromApi(const APIClient &api);
    };

    /// One day section of the history list.
    struct HistoryDay {
        QString id;    ///< "YYYY-MM-DD" in the given time zone
        QString label; ///< "Today", "Yesterday" or the date
        QList<DictationSession> items;
        bool operator==(const HistoryDay &) const = default;
    };

    static inline const QString deletedHereOnly =
        QStringLiteral("Deleted on this computer. Couldn't reach Velto to delete it there.");
    static inline const QString nothingDeleted =
        QStringLiteral("Couldn't reach Velto, nothing was deleted. Try again.");
    static inline const QString listFull = QStringLiteral("The list is full (200 words). Remove one first.");
    static inline const QString alreadyKnown = QStringLiteral("Velto already knows that word.");

    /// `forgetting`: where deletes erase this computer's copies (none:
    /// deletes reach the service only).
    explicit DictationStore(std::optional<QList<DictationSession>> samples = std::nullopt, Operations operations = {},
                            DictationForgetting forgetting = {}, QObject *parent = nullptr);

    /// Where deletes erase this computer's copies, for a store made before
    /// them (none until set: deletes then reach the service only).
    void setForgetting(DictationForgetting forgetting) { m_forgetting = std::move(forgetting); }

    const std::optional<QList<DictationSession>> &samples() const { return m_samples; }
    /// What the history list shows, newest first: pick() of the three lists.
    QList<DictationSession> sessions() const { return pick(m_samples, m_local, m_sessions); }
    int count() const { return int(sessions().size()); }

    const std::optional<DictationStats> &stats() const { return m_stats; }
    const std::optional<DictationStats> &year() const { return m_year; }
    int streak() const { return int(m_streak); }
    /// The first page of the service's dictations, in its order.
    const QList<DictationSession> &serviceSessions() const { return m_sessions; }
    const QList<DictionaryTerm> &terms() const { return m_terms; }
    /// This computer's typed dictations, newest first.
    const QList<DictationSession> &local() const { return m_local; }
    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &addError() const { return m_addError; }
    const std::optional<QString> &deleteError() const { return m_deleteError; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString addErrorText() const { return m_addError.value_or(QString()); }
    QString deleteErrorText() const { return m_deleteError.value_or(QString()); }
    bool deletingAll() const { return m_deletingAll; }
    /// Whether the service reports any dictation.
    bool hasAny() const;

    /// Loads the numbers, the first page of dictations and the dictionary,
    /// all four at once; a second call while one runs returns at once.
    QCoro::Task<> refresh();
    Q_INVOKABLE void reload();
    /// This computer's 200 newest typed dictations (nothing with samples).
    QCoro::Task<> loadLocal(DictationHistory &history);
    QCoro::Task<> deleteSession(DictationSession session);
    QCoro::Task<> deleteAll();
    /// True when the service took the word.
    QCoro::Task<bool> add(QString term, std::optional<QString> replacement = std::nullopt);
    QCoro::Task<> removeTerm(DictionaryTerm term);

    static QList<DictationSession> pick(const std::optional<QList<DictationSession>> &samples,
                                        const QList<DictationSession> &local, const QList<DictationSession> &sessions);
    /// Day sections in order of first appearance, in `zone`.
    static QList<HistoryDay> group(const QList<DictationSession> &sessions, const QDateTime &now, const QTimeZone &zone,
                                   const QLocale &locale);
    static QString dayLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale);
    /// The service's copy of a dictation read from this computer.
    static std::optional<QString> match(const DictationSession &session, const QList<DictationSession> &items);

signals:
    void sessionsChanged();
    void statsChanged();
    void termsChanged();
    void streakChanged();
    void loadedChanged();
    void loadingChanged();
    void errorChanged();
    void addErrorChanged();
    void deleteErrorChanged();
    void deletingAllChanged();

private:
    enum class Lookup { Found, None, Failed };
    QCoro::Task<> deleteRemote(QString id);
    QCoro::Task<std::pair<Lookup, QString>> remoteId(DictationSession session);
    void setLoading(bool value);
    void setLoaded(bool value);
    void setError(std::optional<QString> value);
    void setAddError(std::optional<QString> value);
    void setDeleteError(std::optional<QString> value);
    void setDeletingAll(bool value);
    void setStreak(qint64 value);
    void dropFromLists(const QString &id);

    std::optional<QList<DictationSession>> m_samples;
    Operations m_ops;
    DictationForgetting m_forgetting;
    std::optional<DictationStats> m_stats;
    std::optional<DictationStats> m_year;
    qint64 m_streak = 0;
    QList<DictationSession> m_sessions;
    QList<DictionaryTerm> m_terms;
    QList<DictationSession> m_local;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_deletingAll = false;
    std::optional<QString> m_error;
    std::optional<QString> m_addError;
    std::optional<QString> m_deleteError;
};

} // namespace Velto
