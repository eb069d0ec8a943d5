/*
 * Gives the shell's views one object to read and act on, while the state itself stays in the
 * stores. An action calls a store, the store's change signal comes back here, and it is passed on
 * as this model's own signal. Page changes follow that route too: setPage() asks the navigation,
 * and its pageChanged closes the update welcome before views hear of it.
 */
#include "App/ShellModel.h"

#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/NotesAssembly.h"
#include "Features/Ask/AskStore.h"
#include "Features/Command/CommandStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Shell/Navigation.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Workspace/WorkspaceStore.h"

namespace Velto {

ShellModel::ShellModel(Parts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    connect(m_parts.navigation, &Navigation::pageChanged, this, [this] {
        // Leaving for any page, by any means, closes the update welcome.
        m_parts.updates->setWelcomeOpen(false);
        // Sent after the welcome is closed, so a view reacting to the new page doesn't act on the
        // old welcome state.
        emit pageChanged();
    });
    connect(m_parts.navigation, &Navigation::openNoteIDChanged, this, [this] {
        // A note opened (the first one after sign-up among them) is never
        // left under the update welcome.
        if (m_parts.navigation->openNoteID())
            m_parts.updates->setWelcomeOpen(false);
    });
    connect(m_parts.settings, &Settings::sidebarCollapsedChanged, this, &ShellModel::sidebarCollapsedChanged);
    connect(m_parts.workspace, &WorkspaceStore::currentChanged, this, &ShellModel::workspaceChanged);
    connect(m_parts.command, &CommandStore::isOpenChanged, this, &ShellModel::paletteOpenChanged);
    connect(m_parts.updates, &UpdateStore::welcomeOpenChanged, this, &ShellModel::showsWelcomeChanged);
    // Either half of showsWelcome() can change alone, so both signals lead to the same
    // notification.
    connect(m_parts.updates, &UpdateStore::offeredChanged, this, &ShellModel::showsWelcomeChanged);
}

bool ShellModel::showsWelcome(bool welcomeOpen, bool offered)
{
    // An open welcome without an offer has nothing to show. RootViewModel uses the same rule with
    // its own first argument.
    return welcomeOpen && offered;
}

int ShellModel::page() const
{
    return int(m_parts.navigation->page());
}
bool ShellModel::sidebarCollapsed() const
{
    return m_parts.settings->sidebarCollapsed();
}
bool ShellModel::inWorkspace() const
{
    return m_parts.workspace->current().has_value();
}
QString ShellModel::workspaceRole() const
{
    return m_parts.workspace->role();
}
bool ShellModel::paletteOpen() const
{
    return m_parts.command->isOpen();
}

bool ShellModel::showsWelcome() const
{
    return showsWelcome(m_parts.updates->welcomeOpen(), m_parts.updates->hasOffer());
}

QObject *ShellModel::cursorsObject() const
{
    return m_parts.cursors;
}

void ShellModel::setApplicationHost(QObject *host)
{
    if (m_applicationHost == host)
        return;
    m_applicationHost = host;
    emit applicationHostChanged();
}

void ShellModel::setPage(Page page)
{
    m_parts.navigation->choosePage(page);
}

void ShellModel::go(int page)
{
    const QList<Page> all = Pages::allCases();
    // The number is an index into allCases(); negative or too large values are ignored, and then
    // the welcome stays open as well.
    if (page < 0 || page >= all.size())
        return;
    // Closed here directly, so that it doesn't depend on the navigation reporting a page change.
    if (m_parts.updates->welcomeOpen())
        m_parts.updates->setWelcomeOpen(false);
    setPage(all[page]);
}

void ShellModel::goTo(int page)
{
    const QList<Page> all = Pages::allCases();
    // Same range check as go(), but the welcome is left to the pageChanged handler.
    if (page >= 0 && page < all.size())
        setPage(all[page]);
}

void ShellModel::toggleSidebar()
{
    m_parts.settings->setSidebarCollapsed(!m_parts.settings->sidebarCollapsed());
}

void ShellModel::togglePalette()
{
    if (m_parts.command->isOpen())
        m_parts.command->close();
    else
        m_parts.command->open();
}

void ShellModel::focusAsk()
{
    // The palette is closed first, so it isn't still open when Ask takes the focus.
    m_parts.command->close();
    m_parts.navigation->focusAsk();
}

void ShellModel::newChat()
{
    m_parts.command->close();
    // Goes through setPage(), so the welcome closes as on any other page change before the new
    // chat begins.
    setPage(Page::ask);
    m_parts.ask->newChat();
}

void ShellModel::startRecording()
{
    // The recording part is optional; without it, starting and stopping do nothing.
    if (m_parts.recording)
        m_parts.recording->startRecording();
}

void ShellModel::stopRecording()
{
    if (m_parts.recording)
        m_parts.recording->stopRecording();
}

void ShellModel::openMemberNote(const QString &id)
{
    // Likewise optional: without it the request is dropped.
    if (m_parts.memberNotes)
        m_parts.memberNotes->openMemberNote(id);
}

QList<int> ShellModel::numberedPages()
{
    // These are the integer values of the pages, the same form page() returns, so the two can be
    // compared directly.
    return {int(Page::notes), int(Page::ask), int(Page::dictation), int(Page::tasks)};
}

} // namespace Velto

#include "moc_ShellModel.cpp"
