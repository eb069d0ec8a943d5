/*
 * Pure rules for the note page: from a status, a width and a few flags they decide which content
 * shows, how the ask panel is laid out, which tools and menu items exist and how they are worded.
 * Nothing here reads the page or keeps state, so the same input gives the same answer. Several
 * rules repeat the same conditions on the width, status and read-only flag and must change
 * together. The keys given to buttons and items are what the header and progress objects later act
 * on.
 */
#include "Features/Notes/NotePageRules.h"

#include <algorithm>

namespace Velto::NotePage {

QString contentName(Content content)
{
    switch (content) {
    case Content::fetching: return QStringLiteral("fetching");
    case Content::loadError: return QStringLiteral("loadError");
    case Content::processing: return QStringLiteral("processing");
    case Content::failed: return QStringLiteral("failed");
    case Content::ready: return QStringLiteral("ready");
    }
    return {};
}

Content contentFor(bool hasDetail, NoteStatus status, bool hasLoadError)
{
    // The missing detail is checked first: even a ready note shows as fetching until its detail
    // arrives. Once there is a detail, a load error no longer changes the content.
    if (!hasDetail)
        return hasLoadError ? Content::loadError : Content::fetching;
    if (status == NoteStatus::ready)
        return Content::ready;
    if (status == NoteStatus::failed)
        return Content::failed;
    // Everything else, an unknown status included, counts as still in progress.
    return Content::processing;
}

// The detail's status wins whenever it is present. If its text is not recognised the result is
// unknown; the summary is not tried as a second choice.
NoteStatus statusFrom(const std::optional<QString> &detailStatus, const QString &summaryStatus)
{
    return noteStatusFromRaw(detailStatus.value_or(summaryStatus)).value_or(NoteStatus::unknown);
}

// Tools carry their names only if enough width is left beside the docked panel. The panel's width
// is reserved only for a ready, editable note, so the same window can have room for names while
// the note is processing and lose it once it is ready.
bool namedActions(qreal width, NoteStatus status, bool readOnly)
{
    qreal reserve = 0;
    if (width >= dockThreshold && status == NoteStatus::ready && !readOnly)
        reserve = width >= wideThreshold ? dockWide : dockNarrow;
    return width - reserve >= namedThreshold;
}

// Gives no width when the panel cannot be docked. Unlike namedActions() it does not look at the
// status.
std::optional<int> dockedWidth(qreal width, bool readOnly)
{
    if (readOnly || width < dockThreshold)
        return std::nullopt;
    return width >= wideThreshold ? dockWide : dockNarrow;
}

int floatingWidth(qreal width)
{
    // Leaves 60 of the width free, up to floatingMax. The lower bound matters in tiny windows: a
    // width of 40 would give -20 and becomes 0.
    return std::max(0, std::min(int(width) - 60, floatingMax));
}

// The bar and the opened panel exclude each other, hence askOpen.
bool askBarShown(qreal width, NoteStatus status, bool readOnly, bool askOpen)
{
    return width < dockThreshold && status == NoteStatus::ready && !readOnly && !askOpen;
}

int bottomInset(qreal width, NoteStatus status, bool readOnly)
{
    // The larger inset applies under the ask bar's conditions but ignores whether the panel is
    // open, so opening it does not shift the end of the page.
    return width < dockThreshold && status == NoteStatus::ready && !readOnly ? 96 : 48;
}

bool focusOpensFloating(qreal width, NoteStatus status, bool readOnly)
{
    return width < dockThreshold && status == NoteStatus::ready && !readOnly;
}

QString processingTitle(NoteStatus status)
{
    switch (status) {
    case NoteStatus::uploading: return QStringLiteral("Still uploading");
    case NoteStatus::uploaded:
    case NoteStatus::transcribing: return QStringLiteral("Transcribing");
    // Covers the later stages and an unknown status, in line with step 2 of ladderStep().
    default: return QStringLiteral("Writing your notes");
    }
}

QString processingLine(NoteStatus status)
{
    if (status == NoteStatus::uploading)
        return QStringLiteral("The audio is on its way to Velto. A note that never finishes uploading is marked after "
                              "two hours, and nothing is thrown away.");
    return QStringLiteral("Usually a few minutes for a call this long. You can close this window; the note finishes "
                          "on its own.");
}

// The result is an index into ladderLabels(), whose four entries run from 0 to 3. A failed note
// has no place on the ladder and gives -1, so check for that before indexing.
int ladderStep(NoteStatus status)
{
    switch (status) {
    case NoteStatus::uploading: return 0;
    case NoteStatus::uploaded:
    case NoteStatus::transcribing: return 1;
    case NoteStatus::extracting:
    case NoteStatus::embedding:
    case NoteStatus::relating:
    case NoteStatus::unknown: return 2;
    case NoteStatus::ready: return 3;
    // There is no default case, so the compiler can warn when a new status is added; the return
    // after the switch covers values outside the enum.
    case NoteStatus::failed: return -1;
    }
    return -1;
}

// Only the first label changes: it reads "Uploading" during step 0 and "Uploaded" from then on.
QStringList ladderLabels(NoteStatus status)
{
    return {status == NoteStatus::uploading ? QStringLiteral("Uploading") : QStringLiteral("Uploaded"),
            QStringLiteral("Transcribed"), QStringLiteral("Writing notes"), QStringLiteral("Ready")};
}

// Picks title, text and buttons by the failure reason. A missing reason gets the general message,
// and one that is not recognised gets the same message with the raw reason in the title.
FailedState failedState(const std::optional<QString> &reason, bool hasRecording, const QString &webHost)
{
    const FailedButton web{QStringLiteral("web"), QStringLiteral("Open on ") + webHost, false};
    const FailedButton del{QStringLiteral("delete"), QStringLiteral("Delete"), true};
    const QString webLine =
        QStringLiteral("Open the note on ") + webHost + QStringLiteral(" for the details. Nothing was thrown away.");
    if (!reason)
        return {QStringLiteral("Processing failed"), webLine, {web, del}};
    if (*reason == QStringLiteral("upload_incomplete"))
        return {QStringLiteral("The upload did not finish"),
                QStringLiteral("The audio never fully arrived. Once recording lands on this computer, a file kept "
                               "here is sent again on its own."),
                {web, del}};
    if (silentReasons().contains(*reason)) {
        FailedState state{QStringLiteral("No speech was heard"),
                          QStringLiteral("Velto couldn't hear anyone speaking, so there was nothing to write up. If "
                                         "the microphone was muted or the wrong one was picked, check it in "
                                         "Settings."),
                          {}};
        // Play is offered only when there is a recording; delete is there either way.
        if (hasRecording)
            state.buttons << FailedButton{QStringLiteral("play"), QStringLiteral("Play the recording"), false};
        state.buttons << del;
        return state;
    }
    if (*reason == QStringLiteral("extraction_degraded")) {
        // Try again is the main button here, so the web button is copied and turned into a ghost.
        // This state offers no delete button.
        FailedButton webGhost = web;
        webGhost.ghost = true;
        return {QStringLiteral("The notes could not be written"),
                QStringLiteral("The transcript is here. Try again asks Velto to write the notes once more."),
                {FailedButton{QStringLiteral("retry"), QStringLiteral("Try again"), false}, webGhost}};
    }
    return {QStringLiteral("Processing failed (") + *reason + QLatin1Char(')'), webLine, {web, del}};
}

QString jiraNotice(int count)
{
    // A count of 1 gives "Sending 1 action item to Jira"; 0 and 2 both take the plural.
    return QStringLiteral("Sending %1 action item%2 to Jira")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString emailNotice(int count)
{
    if (count == 1)
        return QStringLiteral("Summary sent to 1 person");
    return QStringLiteral("Summary sent to %1 people").arg(count);
}

// Returns nothing when there is nothing to rename. Trimming comes before the comparison, so "
// Plan " over the title "Plan" is no change.
std::optional<QString> renameTarget(const QString &draft, const QString &displayTitle)
{
    const QString trimmed = draft.trimmed(); // white space and line breaks
    if (trimmed.isEmpty() || trimmed == displayTitle)
        return std::nullopt;
    return trimmed;
}

std::optional<QString> durationItem(const std::optional<qint64> &durationMs)
{
    if (!durationMs)
        return std::nullopt;
    // Minutes are rounded down: 59,999 ms is "under a minute", while 60,000 and 119,999 ms are
    // both "1 min".
    if (*durationMs > 59'999)
        return QStringLiteral("%1 min").arg(*durationMs / 60'000);
    return QStringLiteral("under a minute");
}

std::optional<QString> speakerItem(const std::optional<qint64> &count)
{
    // A count of zero or less is treated like an unknown one and gives no item.
    if (!count || *count < 1)
        return std::nullopt;
    if (*count == 1)
        return QStringLiteral("1 speaker");
    return QStringLiteral("%1 speakers").arg(*count);
}

// These names are what the view reads from the menu's entries, so renaming one means changing the
// view as well.
QVariantMap Item::toMap() const
{
    return {{QStringLiteral("key"), key},         {QStringLiteral("title"), title},
            {QStringLiteral("symbol"), symbol},   {QStringLiteral("help"), help},
            {QStringLiteral("enabled"), enabled}, {QStringLiteral("dividerAfter"), dividerAfter}};
}

QList<Item> toolbarTools(const std::optional<QString> &shapeName, bool canSend, bool named)
{
    QList<Item> tools;
    const auto add = [&](const QString &key, const QString &title, const QString &symbol, const QString &help) {
        // When the tool shows no name, its title moves into the tooltip, as in "Share note:
        // Share".
        tools << Item{key, title, symbol, named ? help : help + QStringLiteral(": ") + title};
    };
    if (shapeName)
        add(QStringLiteral("shapes"), *shapeName, QStringLiteral("square.on.circle"), QStringLiteral("Summary shape"));
    if (canSend)
        add(QStringLiteral("send"), QStringLiteral("Send"), QStringLiteral("paperplane"),
            QStringLiteral("Send to apps"));
    add(QStringLiteral("share"), QStringLiteral("Share"), QStringLiteral("link"), QStringLiteral("Share note"));
    return tools;
}

// Two ways of holding an item back are used: ask, email, versions and reveal are left out when
// they do not apply, while export and the copy items stay in place but disabled until the detail,
// and for the transcript its turns, are there.
QList<Item> moreMenu(const MenuInput &in)
{
    QList<Item> items;
    const bool ready = in.status == NoteStatus::ready;
    // The last two values are enabled and dividerAfter, so this item also closes the first group
    // of the menu.
    if (ready && !in.readOnly)
        items << Item{QStringLiteral("ask"), QStringLiteral("Ask about this note  ") + in.askKey, {}, {}, true, true};
    items << Item{QStringLiteral("rename"), QStringLiteral("Rename")};
    if (ready)
        items << Item{QStringLiteral("email"), QStringLiteral("Email summary\u2026")};
    if (in.hasDetail && in.canReshape)
        items << Item{QStringLiteral("versions"), QStringLiteral("Summary versions")};
    items << Item{QStringLiteral("export"), QStringLiteral("Export Markdown"), {}, {}, in.hasDetail, true};
    items << Item{QStringLiteral("copyNotes"), QStringLiteral("Copy notes"), {}, {}, in.hasDetail};
    items << Item{
        QStringLiteral("copyTranscript"), QStringLiteral("Copy transcript"), {}, {}, in.hasDetail && in.hasTurns};
    if (in.hasFolder)
        items << Item{QStringLiteral("reveal"), QStringLiteral("Show recording in Files")};
    items << Item{QStringLiteral("web"), QStringLiteral("Open on ") + in.webHost, {}, {}, true, true};
    items << Item{QStringLiteral("delete"), QStringLiteral("Delete")};
    return items;
}

} // namespace Velto::NotePage
