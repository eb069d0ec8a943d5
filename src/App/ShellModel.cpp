#include "App/ShellModel.h"

#include "App/AppModel.h"
#include "Features/Shell/Navigation.h"
#include "Features/Ask/AskStore.h"
#include "Features/Command/CommandStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Workspace/WorkspaceStore.h"

namespace Velto {

ShellModel::ShellModel(QObject *parent) : QObject(parent) {}

bool ShellModel::showsWelcome(bool welcomeOpen, bool offered) { return welcomeOpen && offered; }

AppModel *ShellModel::app() const { return m_app; }

void ShellModel::setApp(AppModel *app)
{
    AppModel *model = app;
    if (model == m_app)
        return;
    if (m_app) {
        for (QObject *o : QList<QObject *>{m_app, m_app->navigation(), m_app->settings(), m_app->workspace(),
                                           m_app->command(), m_app->updates()})
            disconnect(o, nullptr, this, nullptr);
    }
    m_app = model;
    if (model) {
        connect(model->navigation(), &Navigation::pageChanged, this, [this] {
            // Leaving for any page, by any means, closes the update welcome.
            if (m_app)
                m_app->updates()->setWelcomeOpen(false);
            emit pageChanged();
        });
        connect(model->navigation(), &Navigation::openNoteIDChanged, this, [this] {
            // A note opened (the first one after sign-up among them) is
            // never left under the update welcome.
            if (m_app && m_app->navigation()->openNoteID())
                m_app->updates()->setWelcomeOpen(false);
        });
        connect(model->settings(), &Settings::sidebarCollapsedChanged, this, &ShellModel::sidebarCollapsedChanged);
        connect(model->workspace(), &WorkspaceStore::currentChanged, this, &ShellModel::workspaceChanged);
        connect(model->command(), &CommandStore::isOpenChanged, this, &ShellModel::paletteOpenChanged);
        connect(model->updates(), &UpdateStore::welcomeOpenChanged, this, &ShellModel::showsWelcomeChanged);
        connect(model->updates(), &UpdateStore::offeredChanged, this, &ShellModel::showsWelcomeChanged);
    }
    emit appChanged();
    emit pageChanged();
    emit sidebarCollapsedChanged();
    emit workspaceChanged();
    emit paletteOpenChanged();
    emit showsWelcomeChanged();
}

int ShellModel::page() const { return int(m_app ? m_app->navigation()->page() : Page::notes); }
bool ShellModel::sidebarCollapsed() const { return m_app && m_app->settings()->sidebarCollapsed(); }
bool ShellModel::inWorkspace() const { return m_app && m_app->workspace()->current().has_value(); }
QString ShellModel::workspaceRole() const { return m_app ? m_app->workspace()->role() : QString(); }
bool ShellModel::paletteOpen() const { return m_app && m_app->command()->isOpen(); }

bool ShellModel::showsWelcome() const
{
    return m_app && showsWelcome(m_app->updates()->welcomeOpen(), m_app->updates()->hasOffer());
}

void ShellModel::setPage(Page page)
{
    if (m_app)
        m_app->navigation()->choosePage(page);
}

void ShellModel::go(int page)
{
    const QList<Page> all = Pages::allCases();
    if (!m_app || page < 0 || page >= all.size())
        return;
    if (m_app->updates()->welcomeOpen())
        m_app->updates()->setWelcomeOpen(false);
    setPage(all[page]);
}

void ShellModel::goTo(int page)
{
    const QList<Page> all = Pages::allCases();
    if (page >= 0 && page < all.size())
        setPage(all[page]);
}

void ShellModel::toggleSidebar()
{
    if (m_app)
        m_app->toggleSidebar();
}

void ShellModel::togglePalette()
{
    if (!m_app)
        return;
    if (m_app->command()->isOpen())
        m_app->command()->close();
    else
        m_app->command()->open();
}

void ShellModel::focusAsk()
{
    if (!m_app)
        return;
    m_app->command()->close();
    m_app->navigation()->focusAsk();
}

void ShellModel::newChat()
{
    if (!m_app)
        return;
    m_app->command()->close();
    setPage(Page::ask);
    m_app->ask()->newChat();
}

QList<int> ShellModel::numberedPages()
{
    return {int(Page::notes), int(Page::ask), int(Page::dictation), int(Page::tasks)};
}

} // namespace Velto

#include "moc_ShellModel.cpp"
