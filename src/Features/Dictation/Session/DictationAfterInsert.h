#pragma once

#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Insert/FieldTyping.h"
#include "Features/Dictation/Session/FrontWindowKeys.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace Velto {

class SessionRecord;

/// The spoken commands that act once the words are in the field: "send"
/// presses Return, "select all" selects the field's text when its window
/// is still in front. Nothing runs where the session's mode turns commands
/// off or the application blocks them. Main thread only.
class DictationAfterInsert : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on; empty ones skip their action.
    struct Deps {
        FrontWindowKeys *keys = nullptr;
        /// Presses Return in a target.
        FieldTyping *typing = nullptr;

        Hooks hooks() const;
    };

    explicit DictationAfterInsert(Deps deps, QObject *parent = nullptr);
    ~DictationAfterInsert() override;

    Hooks hooks() const { return m_deps.hooks(); }

    /// Runs `actions` in order for the words of `session` typed into `target`.
    QCoro::Task<> run(SessionPtr session, FocusTarget target, QList<VoiceCommandAction> actions);

private:
    Deps m_deps;
};

} // namespace Velto
