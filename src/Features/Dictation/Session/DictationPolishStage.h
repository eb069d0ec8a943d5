#pragma once

#include "Backend/APIClient.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Format/Polish.h"
#include "Features/Dictation/Session/CleanUp.h"
#include "Features/Dictation/Session/SessionOwner.h"

#include <QtCore/QObject>

#include <memory>

namespace Velto {

class DictationLog;
class DictationFormatting;

class SessionRecord;

namespace Platform {
class Clock;
}

/// The polish stage: whether the cloud words go to the service's clean-up,
/// whether the clean-up started while the user spoke still fits them, and
/// one clean-up run with the session's request fields. Main thread only.
class DictationPolishStage : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on. Pointers must outlive it.
    struct Deps {
        APIClient api;
        Platform::Clock *clock = nullptr;
        /// The clean-up runs; none: the service's clean-up on `api`.
        CleanUp *cleanUp = nullptr;

        Hooks hooks() const;
    };

    DictationPolishStage(Deps deps, const SessionView &view, const SessionRules &rules,
                         const DictationFormatting &formatting, const FieldWords &field, DictationLog &log,
                         QObject *parent = nullptr);
    ~DictationPolishStage() override;

    Hooks hooks() const { return m_deps.hooks(); }

    /// Whether `text` of `session` goes to the clean-up: only with the cloud
    /// pass and never blank; always when its letters need the service or
    /// its words are polished, else only when the formatter found directives.
    bool polishWanted(const SessionRecord &session, const QString &text, const QStringList &directives) const;
    /// The clean-up to use for the formatted `text`: the early one when it
    /// still fits, else a fresh run; none when no clean-up is wanted or the
    /// session ended meanwhile. Ends the session's early polish either way.
    QCoro::Task<std::optional<PolishResult>> polishIfWanted(QString text, SessionPtr session, QStringList directives);
    /// One clean-up run of `text` with the session's request fields; always
    /// answers while the session lasts. Throws Cancelled, its request
    /// aborted, once the session concludes or a newer press replaces it.
    QCoro::Task<PolishResult> runPolish(QString text, SessionPtr session, QStringList directives,
                                        std::optional<PolishContext> context, std::optional<QString> rawDraft);
    /// The request fields of a clean-up for `session` (languages, mode,
    /// surface, spellings...), without context or raw draft.
    PolishRequest polishRequest(const SessionRecord &session, const QStringList &directives) const;

private:
    Deps m_deps;
    const SessionView &m_view;
    const SessionRules &m_rules;
    const DictationFormatting &m_formatting;
    const FieldWords &m_field;
    DictationLog &m_log;
};

} // namespace Velto
