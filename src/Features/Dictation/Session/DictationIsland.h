#pragma once

#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Insert/FieldTyping.h"
#include "Features/Dictation/Session/SessionContext.h"
#include "Features/Dictation/Session/TakeBackWork.h"

#include <QtCore/QObject>

namespace Velto {

class DictationWidget;

/// The island's buttons that work on the words already in the field: Undo
/// and "Use my words" hand the live session's typed text to the take-back
/// work, Copy puts the last result on the clipboard. Each quietly does
/// nothing when what it needs is missing; slow work runs as a main-thread
/// task so the HUD answers at once. Main thread only.
class DictationIsland : public QObject {
    Q_OBJECT
public:
    /// What the stage is built on. Pointers must outlive it; without
    /// `work` the HUD says the words can't be taken back, without `typing`
    /// nothing is copied.
    struct Deps {
        DictationWidget *widget = nullptr;
        TakeBackWork *work = nullptr;
        FieldTyping *typing = nullptr;

        Hooks hooks() const;
    };

    DictationIsland(Deps deps, const SessionContext &owner, QObject *parent = nullptr);
    ~DictationIsland() override;

    Hooks hooks() const { return m_deps.hooks(); }
    const Deps &deps() const { return m_deps; }

    /// Takes the live session's typed words back out of its field.
    void undo();
    /// Puts the HUD's offered words as said in place of the typed ones; the
    /// offer is taken once.
    void useMyWords();
    /// Copies `text` and says so.
    void copy(const QString &text);

private:
    Deps m_deps;
    const SessionContext &m_owner;
};

} // namespace Velto
