/*
 * Supplies the texts, ladder and buttons shown while a note is uploading, being written, failed or
 * not loaded. It holds no note state of its own: each getter passes the page's current status or
 * detail to the NotePage rules, and the page's changed signal tells the view to read again. Button
 * presses go back to the page, the store or the header.
 */
#include "Features/Notes/NotePageProgress.h"

#include "Core/Async/Tasks.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotePageHeader.h"
#include "Features/Notes/NotesStore.h"

namespace Velto {

using namespace NotePage;

NotePageProgress::NotePageProgress(NoteDetailPage *page) : QObject(page), m_page(page)
{
    connect(page, &NoteDetailPage::changed, this, &NotePageProgress::changed);
    // The buttons follow the page from the first read on: the page is still
    // being made while this is.
    connect(this, &NotePageProgress::changed, this, [this] {
        if (m_buttonsRead)
            m_failedButtons.setRows(failed().buttons);
    });
}

QAbstractListModel *NotePageProgress::failedButtonsModel()
{
    // Filled on the first read and by the constructor's handler after that, so the page is not
    // asked for its detail while it is still being constructed.
    if (!m_buttonsRead) {
        m_buttonsRead = true;
        m_failedButtons.setRows(failed().buttons);
    }
    return &m_failedButtons;
}

QString NotePageProgress::processingTitle() const
{
    return NotePage::processingTitle(m_page->status());
}
QString NotePageProgress::processingLine() const
{
    return NotePage::processingLine(m_page->status());
}
int NotePageProgress::ladderStep() const
{
    return NotePage::ladderStep(m_page->status());
}
QStringList NotePageProgress::ladderLabels() const
{
    return NotePage::ladderLabels(m_page->status());
}

FailedState NotePageProgress::failed() const
{
    const std::optional<NoteDetail> d = m_page->detail();
    if (!d)
        return {};
    // An audio key that is present but empty counts as no recording, so no play button is offered
    // for it.
    return failedState(d->failureReason, d->audioKey && !d->audioKey->isEmpty(), m_page->webHost());
}

// The store keeps the notes being rewritten by id, so a retry of another note does not show here.
bool NotePageProgress::retrying() const
{
    NotesStore *notes = m_page->store();
    return notes && notes->resummarizing().contains(m_page->noteId());
}

QString NotePageProgress::loadError() const
{
    return m_page->loadError();
}

void NotePageProgress::failedAction(const QString &key)
{
    NotesStore *notes = m_page->store();
    // Play starts from the beginning of the recording.
    if (key == QStringLiteral("play"))
        m_page->play(0);
    else if (key == QStringLiteral("retry") && notes)
        spawn(notes->resummarize(m_page->noteId()));
    else
        m_page->header()->menuAction(key);
}

void NotePageProgress::retryLoad()
{
    if (NotesStore *notes = m_page->store())
        spawn(notes->loadDetail(m_page->noteId(), true));
}

} // namespace Velto

#include "moc_NotePageProgress.cpp"
