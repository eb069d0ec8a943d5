#pragma once

#include "Models/NoteSummary.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>

namespace Velto::NotePage {

// The note page's rules, kept free of views and stores so each can be
// checked by itself. Widths are the page's logical pixels.

inline constexpr qreal dockThreshold = 920;
inline constexpr qreal wideThreshold = 1320;
inline constexpr qreal namedThreshold = 700;
inline constexpr int dockNarrow = 380;
inline constexpr int dockWide = 420;
inline constexpr int floatingMax = 380;
inline constexpr int readingMax = 720;
/// The shell's record button floats over the page's bottom right corner
/// (44 across, 20 from each edge); what the page puts along its bottom edge
/// ends this far from its right edge, so the button covers none of it.
inline constexpr int recordButtonRoom = 20 + 44 + 12;

/// What stands under the header.
enum class Content { fetching, loadError, processing, failed, ready };
QString contentName(Content content);
/// With a detail its status decides; without one a load error wins over
/// fetching.
Content contentFor(bool hasDetail, NoteStatus status, bool hasLoadError);

/// The page's status: the detail's when loaded, else the list record's;
/// text naming no status is `unknown`.
NoteStatus statusFrom(const std::optional<QString> &detailStatus, const QString &summaryStatus);

/// Whether the toolbar's tools show their names: the docked column's room
/// is kept only for a ready note that is not read-only.
bool namedActions(qreal width, NoteStatus status, bool readOnly);
/// The docked Ask column's width, or none when it does not dock.
std::optional<int> dockedWidth(qreal width, bool readOnly);
/// The floating column: the page less 60, at most 380.
int floatingWidth(qreal width);
/// The ask bar of narrow pages.
bool askBarShown(qreal width, NoteStatus status, bool readOnly, bool askOpen);
/// The reading column's bottom inset: room for the ask bar, else 48.
int bottomInset(qreal width, NoteStatus status, bool readOnly);
/// Whether a fresh focus request opens the floating column.
bool focusOpensFloating(qreal width, NoteStatus status, bool readOnly);

/// The processing state's title and line.
QString processingTitle(NoteStatus status);
QString processingLine(NoteStatus status);
/// The ladder's reached step (-1 for none) and its labels.
int ladderStep(NoteStatus status);
QStringList ladderLabels(NoteStatus status);

/// One button of the failed state; `key` names its action ("play",
/// "retry", "web", "delete"), `ghost` its look.
struct FailedButton {
    QString key;
    QString title;
    bool ghost = false;
    bool operator==(const FailedButton &) const = default;
};
struct FailedState {
    QString title;
    QString line;
    QList<FailedButton> buttons;
};
FailedState failedState(const std::optional<QString> &reason, bool hasRecording, const QString &webHost);

/// The notices of the dialogs' reports.
QString jiraNotice(int count);
QString emailNotice(int count);

/// The title to send for a finished rename, or none (empty or unchanged).
std::optional<QString> renameTarget(const QString &draft, const QString &displayTitle);

/// The header's meta items: duration, speakers.
std::optional<QString> durationItem(const std::optional<qint64> &durationMs);
std::optional<QString> speakerItem(const std::optional<qint64> &count);

/// One toolbar tool or menu row, as QML draws it.
struct Item {
    QString key;
    QString title;
    QString symbol;
    QString help;
    bool enabled = true;
    bool dividerAfter = false;
    QVariantMap toMap() const;
    bool operator==(const Item &) const = default;
};

/// The toolbar's tools: shape (when named), send, share. `named` picks the
/// tooltip form.
QList<Item> toolbarTools(const std::optional<QString> &shapeName, bool canSend, bool named);

struct MenuInput {
    NoteStatus status = NoteStatus::unknown;
    bool readOnly = false;
    bool hasDetail = false;
    bool canReshape = false;
    bool hasTurns = false;
    bool hasFolder = false;
    QString webHost;
    /// The ask key's label in the shell's form ("Ctrl+J").
    QString askKey;
};
QList<Item> moreMenu(const MenuInput &input);

} // namespace Velto::NotePage
