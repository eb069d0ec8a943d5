#pragma once

#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Insert/FieldTyping.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/TakeBackWork.h"

#include <QtCore/QObject>

#include <optional>

namespace Velto {

class DictationArming;
class DictationLog;

class DictationReceipts;
class DictationWidget;

/// What the island's Stop and dismiss ask of the session's owner, which
/// alone ends sessions and moves the phase.
class IslandOwner {
public:
    virtual ~IslandOwner() = default;
    /// The session's phase by name, as the log writes it.
    virtual QString phaseName() const = 0;
    /// The session's key is still down: armed or listening.
    virtual bool keyDown() const = 0;
    /// Ends listening as a key-up does.
    virtual void finishListening() = 0;
    /// Cancels the session whose key is still down, as Escape does.
    virtual void cancelKeyDown() = 0;
    /// Ends `session` quietly after key-up: its microphone, draft and
    /// cloud dropped, whatever it was finishing left undone.
    virtual void dropSession(const std::shared_ptr<SessionRecord> &session) = 0;
    /// Back to idle with the microphone closed, when no session is live.
    virtual void dropToIdle() = 0;
    /// The last dictation's words; none: nothing to copy.
    virtual std::optional<QString> lastWords() const = 0;
};

/// The island's buttons: Undo and "Use my words" hand the live session's
/// typed text to the take-back work, Copy puts the last result on the
/// clipboard, the letters take the receipt's offer, Stop ends hands-free
/// and dismiss cancels or drops the session. It binds the HUD's callbacks
/// itself. Each quietly does nothing when what it needs is missing, and
/// changes the owner's state at once (a key press that follows sees it);
/// slow work runs as a main-thread task so the HUD answers at once. Main
/// thread only.
class DictationIsland : public QObject {
    Q_OBJECT
public:
    /// What the stage is built on. Pointers must outlive it; without
    /// `work` the HUD says the words can't be taken back, without `typing`
    /// nothing is copied, without `receipts` the letters do nothing.
    struct Deps {
        DictationWidget *widget = nullptr;
        TakeBackWork *work = nullptr;
        FieldTyping *typing = nullptr;
        DictationReceipts *receipts = nullptr;

        Hooks hooks() const;
    };

    /// `gesture` is put at rest before Stop or dismiss act, so a held key
    /// starts nothing more.
    DictationIsland(Deps deps, const SessionView &view, DictationArming &gesture, IslandOwner &owner, DictationLog &log,
                    QObject *parent = nullptr);
    ~DictationIsland() override;

    Hooks hooks() const { return m_deps.hooks(); }
    const Deps &deps() const { return m_deps; }

    /// Takes the live session's typed words back out of its field.
    void undo();
    /// Puts the HUD's offered words as said in place of the typed ones; the
    /// offer is taken once.
    void useMyWords();
    /// Keeps the offered letters for the destination (the receipt's offer).
    void switchLetters();
    /// Finishes a hands-free session that listens, as a key-up would.
    void stopHandsFree();
    /// Copies the last dictation's words and says so.
    void copyLastResult();
    /// Dismisses the HUD: cancels a session whose key is down, drops one
    /// being finished, or closes a HUD that outlived its session.
    void cancelFromIsland();
    /// Copies `text` and says so.
    void copy(const QString &text);

private:
    void bind();

    Deps m_deps;
    const SessionView &m_view;
    DictationArming &m_gesture;
    IslandOwner &m_owner;
    DictationLog &m_log;
};

} // namespace Velto
