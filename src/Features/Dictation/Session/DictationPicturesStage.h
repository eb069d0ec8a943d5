#pragma once

#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Insert/FieldTyping.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <memory>

namespace Velto {

class DictationLog;
class SessionRecord;

namespace Platform {
class Clock;
}

/// The circled pictures after a dictation's words: screenshots still being
/// taken are waited for briefly, each picture is placed at the word it was
/// taken on (carried over from the draft to the typed words), pasted after
/// the words, and the capture folder gets its context.md. Main thread only.
class DictationPicturesStage : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on. Pointers must outlive it; without
    /// `typing` nothing is pasted.
    struct Deps {
        Platform::Clock *clock = nullptr;
        FieldTyping *typing = nullptr;
        DictationLog *log = nullptr; ///< required

        Hooks hooks() const;
    };

    explicit DictationPicturesStage(Deps deps, QObject *parent = nullptr);
    ~DictationPicturesStage() override;

    Hooks hooks() const { return m_deps.hooks(); }

    /// Pastes the session's pictures after `text` (once screenshots in
    /// flight are in; the words go on the clipboard with them when they
    /// `landed`), writes the capture folder's context.md; the number pasted.
    QCoro::Task<int> deliver(SessionPtr session, QString text, FocusTarget target, bool landed);
    /// Waits up to 1.5 s, in 40 ms steps, for screenshots still being taken.
    QCoro::Task<> settle(SessionPtr session);
    /// A picture's word index in the draft carried over to the typed words.
    static int carriedIndex(int index, int anchorWords, int givenWords);

    static constexpr int settleStepMs = 40;
    static constexpr int settleLimitMs = 1500;
    static constexpr int quoteSpan = 5;

private:
    Deps m_deps;
};

} // namespace Velto
