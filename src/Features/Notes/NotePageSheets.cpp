/*
 * Keeps one sheet name and one optional confirmation, and works out from these two whether the
 * page has a dialog up. Opening a sheet builds its state object first, then stores the name and
 * emits the page's changed signal, which comes back here as this object's own changed and as a new
 * sync of the shape sheets. Closing clears the name but leaves the state object in place until the
 * next opening of the same sheet replaces it. Callbacks of the send, jira and email states carry
 * the serial of their opening, so a late one cannot close a newer dialog.
 */
#include "Features/Notes/NotePageSheets.h"

#include "Core/Async/Tasks.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotePageHeader.h"
#include "Features/Notes/NotePageRules.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"

namespace Velto {

using namespace NotePage;

NotePageSheets::NotePageSheets(NoteDetailPage *page) : QObject(page), m_page(page)
{
    // The page's signal is relayed as this object's own, which is why the methods below emit
    // m_page->changed() and not changed(): one emit reaches the listeners of both.
    connect(page, &NoteDetailPage::changed, this, &NotePageSheets::changed);
    connect(page, &NoteDetailPage::changed, this, &NotePageSheets::syncShapeSheets);
}

// ---- the workspace confirmation ----

void NotePageSheets::confirmWorkspaceNote()
{
    // The serial is raised before use, so the first confirmation gets id 1 and 0 stays free for
    // "none pending". Asking again while one is pending replaces it under the next id, which lets
    // the view tell the two apart.
    m_confirm = Confirm{QStringLiteral("Make this a workspace note?"),
                        QStringLiteral("Workspace admins will be able to open this note, transcript included. It "
                                       "belongs to the workspace and stays if you leave."),
                        QStringLiteral("Make visible"), ++m_confirmSerial};
    emit m_page->changed();
    syncDialogOpen();
}

QVariantMap NotePageSheets::confirmation() const
{
    if (!m_confirm)
        return {};
    return {{QStringLiteral("title"), m_confirm->title},
            {QStringLiteral("line"), m_confirm->line},
            {QStringLiteral("confirm"), m_confirm->confirm}};
}

void NotePageSheets::acceptConfirm()
{
    // The confirmation goes first (the dialog may already have closed it),
    // then its request starts.
    if (m_confirm) {
        m_confirm.reset();
        emit m_page->changed();
        syncDialogOpen();
    }
    // Runs even when no confirmation was pending, because a dialog that closes itself first may
    // already have cleared it. Call this only for the user's yes; nothing here asks again.
    if (NotesStore *store = m_page->store())
        spawn(store->setWorkspaceVisible(m_page->noteId(), true));
}

void NotePageSheets::cancelConfirm()
{
    if (!m_confirm)
        return;
    m_confirm.reset();
    emit m_page->changed();
    syncDialogOpen();
}

void NotePageSheets::syncDialogOpen()
{
    // The flag is cached so the signal fires only on a real change. Going from send to jira, or
    // cancelling a confirmation above an open sheet, leaves it true and emits nothing.
    const bool open = !m_sheet.isEmpty() || m_confirm.has_value();
    if (m_dialogOpen == open)
        return;
    m_dialogOpen = open;
    emit dialogOpenChanged();
}

// Clears the flag alone; the sheet name and the confirmation stay, so a later syncDialogOpen
// raises the flag again if either is still set.
void NotePageSheets::release()
{
    if (m_dialogOpen) {
        m_dialogOpen = false;
        emit dialogOpenChanged();
    }
}

// ---- sheets ----

void NotePageSheets::open(const QString &sheet)
{
    static const QStringList sheets{QStringLiteral("share"), QStringLiteral("send"),   QStringLiteral("jira"),
                                    QStringLiteral("email"), QStringLiteral("shapes"), QStringLiteral("versions")};
    if (!sheets.contains(sheet))
        return;
    // Opening a dialog closes the floating Ask column first.
    m_page->m_askOpen = false;
    // m_sheet still names the old sheet until it is assigned at the end, and every test here
    // relies on that. Asking for the sheet already shown therefore keeps its state object instead
    // of building another.
    if (sheet == QStringLiteral("share") && m_sheet != sheet)
        openShare();
    if ((sheet == QStringLiteral("shapes") || sheet == QStringLiteral("versions")) && m_sheet != sheet)
        openShapeSheet(sheet);
    // The panel being left is told to stop before openSending runs, since that call may build its
    // successor.
    if (m_sheet == QStringLiteral("send") && sheet != m_sheet && m_sendPanel)
        m_sendPanel->disappear();
    if (m_sheet == QStringLiteral("jira") && sheet != m_sheet && m_jira)
        m_jira->disappear();
    if ((sheet == QStringLiteral("send") || sheet == QStringLiteral("jira") || sheet == QStringLiteral("email"))
        && m_sheet != sheet)
        openSending(sheet);
    // Assigned only after the openers above have run, so listeners woken by changed do not see the
    // new name ahead of that work.
    m_sheet = sheet;
    emit m_page->changed();
    syncDialogOpen();
}

void NotePageSheets::closeSheet()
{
    // A second close finds no sheet and emits nothing, so late or repeated close callbacks do no
    // harm.
    if (m_sheet.isEmpty())
        return;
    if (m_sheet == QStringLiteral("share") && m_share)
        m_share->disappear();
    if (m_sheet == QStringLiteral("send") && m_sendPanel)
        m_sendPanel->disappear();
    if (m_sheet == QStringLiteral("jira") && m_jira)
        m_jira->disappear();
    m_sheet.clear();
    emit m_page->changed();
    syncDialogOpen();
}

void NotePageSheets::sendChoseJira()
{
    if (m_sheet == QStringLiteral("send"))
        open(QStringLiteral("jira"));
}

void NotePageSheets::shapesChoseVersions()
{
    if (m_sheet == QStringLiteral("shapes"))
        open(QStringLiteral("versions"));
}

void NotePageSheets::jiraSent(int count)
{
    if (NotesStore *store = m_page->store())
        store->setNotice(jiraNotice(count));
}

void NotePageSheets::emailSent(int count)
{
    if (NotesStore *store = m_page->store())
        store->setNotice(emailNotice(count));
}

void NotePageSheets::openIntegrations()
{
    NotesPageHost *host = m_page->host();
    if (!host)
        return;
    if (Navigation *navigation = host->deps().navigation)
        navigation->setPage(Page::integrations);
}

// ---- sharing ----

void NotePageSheets::openShare()
{
    // The old state is deleted from the event loop, not here, since views may still be bound to it
    // at this moment.
    if (m_share)
        m_share->deleteLater();
    NotesPageHost *host = m_page->host();
    if (!host) {
        emit shareChanged();
        return;
    }
    const NotesPageHost::Deps &deps = host->deps();
    const QUrl &web = deps.webBase;
    // A new model on a fresh client for every dialog; the dialog's work
    // keeps it alive after the dialog has gone.
    auto model = NoteShareModel::create(m_page->noteId(), deps.api ? deps.api() : APIClient(), web, deps.clock);
    m_share = new NoteShareDialogState(std::move(model), m_page->hasVideo(), deps.me ? deps.me() : std::nullopt,
                                       {deps.clipboard, deps.clock}, this);
    m_share->appear();
    emit shareChanged();
}

// ---- sending ----

void NotePageSheets::closeOwn(const QString &sheet, int serial)
{
    // The name rules out a switch to another sheet, the serial a later opening of the same one. If
    // email opened as 3, was closed and opened again as 4, a late close from 3 leaves 4 up.
    if (m_sheet == sheet && m_sheetSerial == serial)
        closeSheet();
}

void NotePageSheets::openSending(const QString &sheet)
{
    // One counter serves send, jira and email. It must be raised before the callbacks below
    // capture it, as they compare their copy with m_sheetSerial when they run.
    const int serial = ++m_sheetSerial;
    const QPointer<NotePageSheets> self(this);
    const QPointer<NotesStore> notes(m_page->store());
    NotesPageHost *host = m_page->host();
    const QString noteId = m_page->noteId();
    const auto close = [self, sheet, serial] {
        if (self)
            self->closeOwn(sheet, serial);
    };
    // Without a host, or without a client factory, the dialog still opens, on a default client.
    APIClient api = host && host->deps().api ? host->deps().api() : APIClient();
    if (sheet == QStringLiteral("email")) {
        if (m_email)
            m_email->deleteLater();
        // The notice goes to the notes store, which outlives the page.
        const auto sent = [notes](int count) {
            if (notes)
                notes->setNotice(emailNotice(count));
        };
        m_email = new EmailSummaryDialogState(EmailSummaryModel::create(noteId, std::move(api)), {sent, close}, this);
        m_email->appear();
    } else if (sheet == QStringLiteral("send")) {
        if (m_sendPanel)
            m_sendPanel->deleteLater();
        const SendToPanelState::Deps deps{host ? host->deps().clock : nullptr, host ? host->deps().opener : nullptr};
        const auto jira = [self, serial] {
            // sendChoseJira checks only the sheet's name, so the serial is compared here to drop a
            // choice made in an earlier opening of the panel.
            if (self && self->m_sheet == QStringLiteral("send") && self->m_sheetSerial == serial)
                self->sendChoseJira();
        };
        m_sendPanel =
            new SendToPanelState(noteId, m_page->actionItemCount(), std::move(api), deps, {jira, close}, this);
        m_sendPanel->setDoneCount(m_page->doneActionItemCount());
        m_sendPanel->appear();
    } else {
        if (m_jira)
            m_jira->deleteLater();
        // A send goes back to the send-to panel, whose receipts show the new
        // send first and follow it until the service settles it.
        const auto sent = [notes, self, serial](int count) {
            if (notes)
                notes->setNotice(jiraNotice(count));
            // The notice above is given in any case, but the way back is taken only while this
            // opening is still shown. Jira opened as 6 then leads to send as 7, and a close that
            // follows from 6 no longer matches.
            if (self && self->m_sheet == QStringLiteral("jira") && self->m_sheetSerial == serial)
                self->open(QStringLiteral("send"));
        };
        const auto integrations = [self, serial] {
            if (!self)
                return;
            // Does nothing if this dialog has already gone; the move to the integrations page
            // follows either way.
            self->closeOwn(QStringLiteral("jira"), serial);
            self->openIntegrations();
        };
        const auto failed = [notes](const QString &why) {
            if (notes)
                notes->setLastError(why);
        };
        m_jira = new SendToJiraDialogState(noteId, m_page->actionItemCount(),
                                           host ? host->deps().integrations : nullptr, std::move(api),
                                           {integrations, sent, close, failed}, this);
        m_jira->setDoneCount(m_page->doneActionItemCount());
        m_jira->appear();
    }
    emit sendingChanged();
}

// ---- summary shapes ----

void NotePageSheets::openShapeSheet(const QString &sheet)
{
    NotesPageHost *host = m_page->host();
    ShapesStore *shapes = host ? host->deps().shapes : nullptr;
    const QString noteId = m_page->noteId();
    const QPointer<NotePageSheets> self(this);
    const auto close = [self] {
        if (self)
            self->closeSheet();
    };
    if (sheet == QStringLiteral("shapes")) {
        if (m_switcher)
            m_switcher->deleteLater();
        m_switcher = new ShapeSwitcher(shapes, noteId,
                                       {close,
                                        [self] {
                                            if (self)
                                                self->shapesChoseVersions();
                                        }},
                                       this);
    } else {
        if (m_versionsPanel)
            m_versionsPanel->deleteLater();
        m_versionsPanel = new SummaryVersions(shapes, noteId, close, this);
    }
    // Must come after the new object is stored and before appear(), so the sheet knows the page's
    // current shape or version when it starts. Later page changes reach it through the
    // constructor's connection.
    syncShapeSheets();
    emit shapeSheetsChanged();
    if (sheet == QStringLiteral("shapes"))
        m_switcher->appear();
    else
        m_versionsPanel->appear();
}

void NotePageSheets::syncShapeSheets()
{
    // Tests the objects and not m_sheet, because this also runs from openShapeSheet, before the
    // sheet's name is set. A closed sheet's object is kept up to date too.
    if (m_switcher)
        m_switcher->setActiveRef(m_page->header()->activeShapeRef());
    if (m_versionsPanel) {
        const QString id = m_page->activeSummaryId();
        m_versionsPanel->setActiveId(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    }
}

} // namespace Velto

#include "moc_NotePageSheets.cpp"
