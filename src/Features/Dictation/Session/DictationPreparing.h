#pragma once

#include "Features/Dictation/Session/SessionOwner.h"

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Session/FocusReader.h"
#include "Features/Dictation/Session/OutputRuleSource.h"
#include "Features/Dictation/Session/SttTokenCache.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <memory>
#include <optional>

namespace Velto {

class DictationLog;

class DictationArming;
class DictationDictionary;
class DictationMic;
class FocusProbe;
class LocalDraft;
class SessionRecord;
class Settings;

namespace Platform {
class Clock;
}

/// Preparing a press, before anything shows: the focused field with its
/// mode and output rule, the microphone's warm-up, the on-device draft's
/// engine and the speech token (the one kept ready for the next press, or a
/// fresh one). Main thread only; built with the stages, and outlived by the
/// controller.
class DictationPreparing : public QObject, public FocusReader {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on. Pointers must outlive it; each of the
    /// services may be missing, and a press then does without it.
    struct Deps {
        Platform::Clock *clock = nullptr;
        APIClient api;
        /// The dictation language.
        Settings *settings = nullptr;
        /// The account's switches, commands and modes; token answers update it.
        DictationDictionary *dictionary = nullptr;
        /// Whether dictation is armed, and the connection's warm-up.
        DictationArming *arming = nullptr;
        DictationMic *microphone = nullptr;
        /// The on-device draft; none means no on-device drafts at all.
        LocalDraft *draft = nullptr;
        /// Drafts use the older recogniser (its "no engine" sentence).
        bool legacyDraft = false;
        /// Reads the focused field; none: `probe` reads it.
        FocusReader *focus = nullptr;
        FocusProbe *probe = nullptr;
        /// The output rule of a focused destination; none: no rule.
        std::shared_ptr<const OutputRuleSource> outputRule;

        Hooks hooks() const;
    };

    DictationPreparing(Deps deps, const SessionView &view, const SessionRules &rules, DictationLog &log,
                       QObject *parent = nullptr);
    ~DictationPreparing() override;

    Hooks hooks() const { return m_deps.hooks(); }

    /// Starts the press's three tasks (focus read, microphone warm-up, draft
    /// engine) on `session`, and its token when the words take the cloud pass.
    void begin(const SessionPtr &session);
    /// The focus now: the focus reader when given, else the probe's.
    QCoro::Task<FocusTarget> readFocus() const;
    QCoro::Task<FocusTarget> read() override { return readFocus(); }

    // The speech token.
    /// Fetches a token for the next press unless one is running, the user is
    /// signed out, the cloud is off or a held token is still fresh.
    void refillToken();
    /// Takes the held token for a press: the cache is emptied, and the token
    /// given only when it has at least 5 s left.
    std::optional<SttTokenCache::Held> takeToken();
    /// Drops the held token and any refill on its way (disarming).
    void dropToken();
    const SttTokenCache &tokenCache() const { return m_tokenCache; }
    /// A token refill is on its way.
    bool refilling() const { return m_refilling; }

    // The on-device draft.
    /// Asks the draft for the language's locale and prepares it; sets why
    /// on-device drafts can't be made, if they can't.
    QCoro::Task<> prepareDraft();
    std::optional<QString> draftUnavailable() const { return m_draftUnavailable; }
    /// The sentence shown when there is no on-device locale for `language`.
    static QString noLocaleSentence(const QString &language, bool legacy);

signals:
    /// The focused field of `session` was read into it (and is not secure).
    void targetRead(const SessionPtr &session);
    /// The focused field of `session` is a secure one.
    void secureTarget(const SessionPtr &session);
    /// The microphone of the live `session` could not warm up.
    void micFailed(const SessionPtr &session);
    void tokenCacheChanged();
    void draftUnavailableChanged();

private:
    void provideToken(const SessionPtr &session);
    void setTokenCache(SttTokenCache cache);
    void setDraftUnavailable(std::optional<QString> text);
    static QCoro::Task<> focusRead(QPointer<DictationPreparing> self, SessionPtr session);
    static QCoro::Task<> readyDraft(QPointer<DictationPreparing> self);
    static QCoro::Task<> warmMic(QPointer<DictationPreparing> self, SessionPtr session);
    static QCoro::Task<> requestToken(QPointer<DictationPreparing> self, SessionPtr session, APIClient api,
                                      std::shared_ptr<QPromise<std::optional<SttTokenCache::Held>>> promise,
                                      CancelToken token);
    static QCoro::Task<> runRefill(QPointer<DictationPreparing> self, APIClient api, quint64 generation,
                                   CancelToken token);

    Deps m_deps;
    const SessionView &m_view;
    const SessionRules &m_rules;
    DictationLog &m_log;
    TaskHandle m_refill;
    bool m_refilling = false;
    quint64 m_refillGeneration = 0;
    SttTokenCache m_tokenCache;
    std::optional<QString> m_draftUnavailable;
};

} // namespace Velto
