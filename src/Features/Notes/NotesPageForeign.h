#pragma once

#include "Features/Ask/AskComposer.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Ask/AskViewKit.h"
#include "Features/Notes/NotePlayerBar.h"
#include "Features/Notes/Send/EmailSummary.h"
#include "Features/Notes/Send/SendToJiraDialogState.h"
#include "Features/Notes/Send/SendToPanelState.h"
#include "Features/Notes/ShapeDialogs.h"
#include "Features/Notes/ActionItemsSection.h"
#include "Features/Notes/Sharing/NoteShareDialogState.h"
#include "Features/Notes/TranscriptModel.h"

#include <QtCore/QObject>
#include <QtQml/qqml.h>

// The types other modules make that the note page hands its views (the
// transcript, the player bar, the sheets' states, the Ask column's parts):
// known to this module too, so what its views read of them is checked.
namespace Velto {

struct TranscriptModelKnown {
    Q_GADGET
    QML_FOREIGN(Velto::TranscriptModel)
    QML_ANONYMOUS
};
struct NotePlayerBarKnown {
    Q_GADGET
    QML_FOREIGN(Velto::NotePlayerBar)
    QML_ANONYMOUS
};
struct NoteShareDialogStateKnown {
    Q_GADGET
    QML_FOREIGN(Velto::NoteShareDialogState)
    QML_ANONYMOUS
};
struct EmailSummaryDialogStateKnown {
    Q_GADGET
    QML_FOREIGN(Velto::EmailSummaryDialogState)
    QML_ANONYMOUS
};
struct SendToPanelStateKnown {
    Q_GADGET
    QML_FOREIGN(Velto::SendToPanelState)
    QML_ANONYMOUS
};
struct SendToJiraDialogStateKnown {
    Q_GADGET
    QML_FOREIGN(Velto::SendToJiraDialogState)
    QML_ANONYMOUS
};
struct ShapeSwitcherKnown {
    Q_GADGET
    QML_FOREIGN(Velto::ShapeSwitcher)
    QML_ANONYMOUS
};
struct SummaryVersionsKnown {
    Q_GADGET
    QML_FOREIGN(Velto::SummaryVersions)
    QML_ANONYMOUS
};
struct ActionItemsSectionKnown {
    Q_GADGET
    QML_FOREIGN(Velto::ActionItemsSection)
    QML_ANONYMOUS
};
struct AskComposerKnown {
    Q_GADGET
    QML_FOREIGN(Velto::AskComposer)
    QML_ANONYMOUS
};
struct AskTurnsModelKnown {
    Q_GADGET
    QML_FOREIGN(Velto::AskTurnsModel)
    QML_ANONYMOUS
};
struct AskViewKitKnown {
    Q_GADGET
    QML_FOREIGN(Velto::AskViewKit)
    QML_ANONYMOUS
};

} // namespace Velto
