/*
 * Turns the state of one NoteDetailPage into the title, meta line, badge, tools and menus shown
 * above a note, and carries out what the user picks there. Apart from the rename state and the
 * tools model, values are read afresh from the page and its store, with the wording and layout
 * decisions left to the NotePage rules. A change comes in through the page's changed signal and is
 * passed on as this object's own. Edits made here emit the page's signal instead, so they come
 * back by the same route and refresh the page's other listeners too.
 */
#include "Features/Notes/NotePageHeader.h"

#include "Core/Async/Tasks.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NoteText.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/NotePageSheets.h"
#include "Models/DateLabels.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QDateTime>
#include <QtGui/QKeySequence>

namespace Velto {

using namespace NotePage;

NotePageHeader::NotePageHeader(NoteDetailPage *page) : QObject(page), m_page(page)
{
    connect(page, &NoteDetailPage::changed, this, &NotePageHeader::changed);
    // The tools follow the page from the first read on: the page is still
    // being made while this is.
    connect(this, &NotePageHeader::changed, this, [this] {
        if (m_toolsRead)
            m_tools.setRows(toolList());
    });
}

QAbstractListModel *NotePageHeader::toolsModel()
{
    // The first read fills the model; from then on the constructor's handler refreshes it. The
    // same pointer is returned each time, which the CONSTANT property relies on.
    if (!m_toolsRead) {
        m_toolsRead = true;
        m_tools.setRows(toolList());
    }
    return &m_tools;
}

void NotePageHeader::setRenaming(bool on)
{
    // Setting the same state again is silent, so an open rename keeps its draft and does not take
    // the focus twice.
    if (m_renaming == on)
        return;
    m_renaming = on;
    if (on) {
        // The draft is filled before the focus request, so the field already holds the current
        // title when it takes the focus. This also overwrites whatever draft an earlier rename
        // left behind.
        m_draftTitle = title();
        emit titleFocusRequested();
    }
    emit m_page->changed();
}

void NotePageHeader::setDraftTitle(const QString &text)
{
    // Writing back the text already held emits nothing, which keeps a two-way binding with the
    // text field from looping.
    if (m_draftTitle == text)
        return;
    m_draftTitle = text;
    emit m_page->changed();
}

// The summary's title wins over the detail's, and with neither the result is empty. commitRename()
// compares the draft with this same value.
QString NotePageHeader::title() const
{
    if (const std::optional<NoteSummary> s = m_page->summary())
        return s->displayTitle();
    if (const std::optional<NoteDetail> d = m_page->detail())
        return d->displayTitle();
    return QString();
}

// Builds the line in a fixed order: platform, duration, speakers, language, date. Parts that are
// unknown are left out rather than shown blank, and without a summary the whole list is empty.
QStringList NotePageHeader::metaItems() const
{
    QStringList items;
    const std::optional<NoteSummary> s = m_page->summary();
    if (!s)
        return items;
    NotesStore *store = m_page->store();
    const NotePlatform platform = s->platform(store ? store->origins() : LocalOrigins{});
    // A plain microphone note gets no platform label.
    if (platform != NotePlatform::mic)
        items << label(platform);
    if (auto d = durationItem(s->durationMs))
        items << *d;
    if (auto sp = speakerItem(s->speakerCount))
        items << *sp;
    if (const std::optional<NoteDetail> d = m_page->detail())
        if (auto language = d->languageLabel())
            items << *language;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(s->createdAt);
    items << DateLabels::dayLabel(at) + QLatin1Char(' ') + DateLabels::clockLabel(at);
    return items;
}

QString NotePageHeader::readOnlyLabel() const
{
    const std::optional<NoteDetail> d = m_page->detail();
    return d ? d->readOnlyLabel().value_or(QString()) : QString();
}

// Two separate conditions can hide the toolbar: a read-only label that comes from the note's
// detail, and the page's own read-only flag.
bool NotePageHeader::toolbarShown() const
{
    return readOnlyLabel().isEmpty() && !m_page->readOnly();
}

// The badge needs a known visibility. While the detail is not loaded, or carries no
// workspaceVisible value, it stays hidden instead of claiming the note is personal.
bool NotePageHeader::badgeShown() const
{
    const std::optional<NoteDetail> d = m_page->detail();
    return m_page->inWorkspace() && !m_page->readOnly() && d && d->workspaceVisible.has_value();
}

// An unknown visibility counts as personal here, so badgeShown() has to be asked first to tell the
// two apart.
bool NotePageHeader::badgeVisible() const
{
    const std::optional<NoteDetail> d = m_page->detail();
    return d && d->workspaceVisible.value_or(false);
}

// Both rows derive their check mark from one bool, so exactly one is checked. Each row's value is
// the argument changeVisibility() takes for that choice.
QVariantList NotePageHeader::badgeMenu() const
{
    const bool visible = badgeVisible();
    return {QVariantMap{{QStringLiteral("title"),
                         QStringLiteral("Personal: only you. Workspace admins have zero access.")},
                        {QStringLiteral("symbol"), QStringLiteral("lock")},
                        {QStringLiteral("checked"), !visible},
                        {QStringLiteral("value"), false}},
            QVariantMap{{QStringLiteral("title"),
                         m_page->workspaceName() + QStringLiteral(": admins can open this note, transcript included.")},
                        {QStringLiteral("symbol"), QStringLiteral("person.2")},
                        {QStringLiteral("checked"), visible},
                        {QStringLiteral("value"), true}}};
}

bool NotePageHeader::namedActions() const
{
    return NotePage::namedActions(m_page->width(), m_page->status(), m_page->readOnly());
}

// activeShapeName() looks through the same sources in the same order; keep the two in step, or the
// name shown will belong to another shape than the ref.
QString NotePageHeader::activeShapeRef() const
{
    if (const auto stream = m_page->shapeStream())
        return stream->shape.ref;
    if (const std::optional<NoteDetail> d = m_page->detail(); d && d->activeSummary.value)
        return d->activeSummary.value->shape.ref;
    return QStringLiteral("brief");
}

QString NotePageHeader::activeShapeName() const
{
    if (const auto stream = m_page->shapeStream())
        return stream->shape.name;
    if (const std::optional<NoteDetail> d = m_page->detail(); d && d->activeSummary.value)
        return d->activeSummary.value->shape.name;
    return QStringLiteral("Brief");
}

QList<Item> NotePageHeader::toolList() const
{
    // No shape name means no shapes tool: toolbarTools() leaves it out when the detail is not
    // there or cannot be reshaped.
    const std::optional<NoteDetail> d = m_page->detail();
    const std::optional<QString> shape = d && d->canReshape() ? std::optional<QString>(activeShapeName())
                                                              : std::nullopt;
    return toolbarTools(shape, m_page->status() == NoteStatus::ready, namedActions());
}

// Gathers plain facts for moreMenu(), which decides on the items. A missing detail or host becomes
// false, so the items that depend on it are disabled or left out.
QList<Item> NotePageHeader::menuList() const
{
    const std::optional<NoteDetail> d = m_page->detail();
    NotesPageHost *host = m_page->host();
    const QString id = m_page->noteId();
    MenuInput in;
    in.status = m_page->status();
    in.readOnly = m_page->readOnly();
    in.hasDetail = d.has_value();
    in.canReshape = d && d->canReshape();
    in.hasTurns = m_page->turnCount() > 0;
    in.hasFolder = host && !id.isEmpty() && host->folderOf(id).has_value();
    in.webHost = m_page->webHost();
    in.askKey = m_page->askKey();
    return moreMenu(in);
}

QVariantList NotePageHeader::menu() const
{
    QVariantList out;
    for (const Item &item : menuList())
        out << item.toMap();
    return out;
}

QString NotePageHeader::moreTip() const
{
    return QStringLiteral("Rename, email, export, copy, open on ") + m_page->webHost() + QStringLiteral(", delete");
}

QString NotePageHeader::backTip() const
{
    return QStringLiteral("Back (") + QKeySequence(Qt::ALT | Qt::Key_Left).toString(QKeySequence::NativeText) + u')';
}

// Empty on a read-only page, where titleClicked() does nothing either.
QString NotePageHeader::renameTip() const
{
    if (m_page->readOnly())
        return {};
    return QStringLiteral("Click to rename (") + QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText)
           + u')';
}

QString NotePageHeader::closeTip() const
{
    return QStringLiteral("Close (") + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) + u')';
}

void NotePageHeader::titleClicked()
{
    if (!m_page->readOnly())
        setRenaming(true);
}

// For example, a draft of " Plan B " over the title "Plan A" renames the note to "Plan B", while a
// blank or unchanged draft only closes the field.
void NotePageHeader::commitRename()
{
    // The target is worked out before the field closes, because closing emits changed and handlers
    // run before the rename is reached.
    const std::optional<QString> target = renameTarget(m_draftTitle, title());
    setRenaming(false);
    if (NotesStore *store = m_page->store(); target && store)
        spawn(store->rename(m_page->noteId(), *target));
}

// The draft text is kept but has no effect: the next opening replaces it with the title.
void NotePageHeader::cancelRename()
{
    setRenaming(false);
}

// Choosing the current state does nothing. Only the way to private is written from here; the other
// way just opens the confirmation sheet, so the badge does not change yet.
void NotePageHeader::changeVisibility(bool visible)
{
    NotesStore *store = m_page->store();
    if (visible == badgeVisible() || !store)
        return;
    if (!visible) {
        spawn(store->setWorkspaceVisible(m_page->noteId(), false));
        return;
    }
    m_page->sheets()->confirmWorkspaceNote();
}

// Serves the toolbar, the more menu and the failed note's buttons, so the keys must match those
// made in toolbarTools(), moreMenu() and failedState(). An unknown key is ignored.
void NotePageHeader::menuAction(const QString &key)
{
    const std::optional<NoteDetail> d = m_page->detail();
    NotesStore *notes = m_page->store();
    NotesPageHost *host = m_page->host();
    const QString id = m_page->noteId();
    if (key == QStringLiteral("ask")) {
        // Below the dock threshold the ask panel is not docked, so it is opened before the focus
        // is requested; at or above it only the focus is needed.
        if (m_page->width() < dockThreshold)
            m_page->setAskOpen(true);
        m_page->requestAskFocus();
    } else if (key == QStringLiteral("rename")) {
        setRenaming(true);
    } else if (key == QStringLiteral("email") || key == QStringLiteral("versions") || key == QStringLiteral("share")
               || key == QStringLiteral("send") || key == QStringLiteral("shapes")) {
        // The key doubles as the name of the sheet to open.
        m_page->sheets()->open(key);
    } else if (key == QStringLiteral("copyNotes")) {
        if (d)
            emit m_page->copyAsked();
    } else if (key == QStringLiteral("copyTranscript")) {
        if (d && notes && host->deps().clipboard) {
            host->deps().clipboard->setPlainText(NoteText::transcript(*d, notes->speakers().value(id)));
            notes->setNotice(QStringLiteral("Copied the transcript"));
        }
    } else if (key == QStringLiteral("reveal")) {
        // The folder is looked up again at the click, since it may be gone since the menu was
        // built.
        if (host)
            if (const auto folder = host->folderOf(id))
                host->reveal(*folder);
    } else if (key == QStringLiteral("web")) {
        if (host && host->deps().opener)
            host->deps().opener->open(NoteText::webURL(id, host->deps().webBase));
    } else if (key == QStringLiteral("export")) {
        m_page->exportMarkdown();
    } else if (key == QStringLiteral("delete")) {
        emit m_page->deleteAsked();
    }
}

} // namespace Velto

#include "moc_NotePageHeader.cpp"
