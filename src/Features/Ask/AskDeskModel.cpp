/*
 * Turns one answer's turn into the row lists of a desk with three tabs. setTurn keeps a copy and
 * refresh rebuilds all five lists from it; views read the lists, while clicks come back as a row
 * number or id that is looked up in that copy. The tab and the lit number have their own signals,
 * and changing them rebuilds no rows. What a card asks for goes on to the host's callbacks or the
 * address opener, and one that is unset is skipped.
 */
#include "Features/Ask/AskDeskModel.h"

#include "Features/Ask/AskDeskRules.h"
#include "Features/Ask/AskMarkdown.h"
#include "Platform/UrlOpener.h"

namespace Velto {

AskDeskModel::AskDeskModel(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    refresh();
}

void AskDeskModel::setTurn(const std::optional<AskTurn> &turn)
{
    m_turn = turn;
    refresh();
}

QStringList AskDeskModel::tabs() const
{
    return AskDesk::tabs();
}

void AskDeskModel::setTab(const QString &tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
    // placeholders and empty depend on the tab but notify through listsChanged, so both signals
    // are needed.
    emit listsChanged();
}

void AskDeskModel::setFocus(int focus)
{
    // Lighting the number that is already lit does not centre its card again.
    if (m_focus == focus)
        return;
    m_focus = focus;
    emit focusChanged();
    // Only a number is followed, and only where the source cards are.
    if (focus >= 0 && list() == QLatin1String("sources"))
        emit centre(focus);
}

QVariantMap AskDeskModel::counts() const
{
    QVariantMap out;
    // Without a turn the map is empty rather than full of zeros.
    const auto map = AskDesk::counts(m_turn ? &*m_turn : nullptr);
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QString AskDeskModel::list() const
{
    if (m_tab == QLatin1String("Tasks"))
        return QStringLiteral("tasks");
    if (m_tab == QLatin1String("People"))
        return QStringLiteral("people");
    // Any other tab name also shows the sources, as setTab does not check the name.
    return QStringLiteral("sources");
}

bool AskDeskModel::placeholders() const
{
    // Once the turn has ended without sources or links, this turns false and the empty row takes
    // over.
    return list() == QLatin1String("sources") && m_turn && m_turn->sources.isEmpty() && m_turn->links.isEmpty()
           && m_turn->inProgress();
}

QVariantMap AskDeskModel::empty() const
{
    const QString shown = list();
    bool listed = false;
    // Placeholders count as something listed, so the empty row does not appear beside them.
    if (shown == QLatin1String("sources"))
        listed = m_sources.count() + m_links.count() > 0 || placeholders();
    else if (shown == QLatin1String("tasks"))
        listed = m_actions.count() + m_tasks.count() > 0;
    else
        listed = m_people.count() > 0;
    if (listed)
        return {};
    return AskDesk::emptyLook(shown == QLatin1String("tasks")    ? QStringLiteral("Tasks")
                              : shown == QLatin1String("people") ? QStringLiteral("People")
                                                                 : QStringLiteral("Sources"));
}

QString AskDeskModel::boardTitle() const
{
    return QStringLiteral("Open the Tasks board on ") + m_deps.board.host();
}

void AskDeskModel::refresh()
{
    // Read once, so all labels of one rebuild share the same now.
    const DateLabels::Context context = m_deps.context ? m_deps.context() : DateLabels::Context{};
    QList<QVariantMap> sources, links, actions, tasks, people;
    // Links and tasks get one row per entry in the turn's order. openLink, toggle and openTask use
    // the row number as an index into the turn, so filtering or sorting here would make a click
    // reach the wrong entry.
    if (m_turn) {
        for (const AskSource &s : m_turn->sources)
            sources << AskDesk::sourceLook(s, context);
        for (const AskLink &l : m_turn->links)
            links << AskDesk::linkLook(l);
        for (const AskAction &a : m_turn->actions)
            actions << AskDesk::actionLook(a);
        for (const AskTask &t : m_turn->tasks)
            tasks << AskDesk::taskLook(t, context);
        for (const AskDesk::Person &p : AskDesk::people(*m_turn))
            people << AskDesk::personLook(p);
    }
    // The lists are set without a turn too, which empties them.
    m_sources.setLooks(sources);
    m_links.setLooks(links);
    m_actions.setLooks(actions);
    m_tasks.setLooks(tasks);
    m_people.setLooks(people);
    emit listsChanged();
}

void AskDeskModel::enter(int index)
{
    setFocus(index);
}

void AskDeskModel::leave(int index)
{
    // The pointer may enter the next card before it leaves the last: after enter(3), a late
    // leave(2) must not put out 3.
    if (m_focus == index)
        setFocus(-1);
}

void AskDeskModel::openNote(const QString &noteId, double moment)
{
    // The view passes a plain number, so a negative one means no moment; a fraction of a
    // millisecond is cut off.
    if (m_deps.onOpenNote)
        m_deps.onOpenNote(noteId, moment >= 0 ? std::optional(qint64(moment)) : std::nullopt);
}

void AskDeskModel::openLink(int row)
{
    // The row comes from the view, so it is checked against the turn held now.
    if (!m_turn || row < 0 || row >= m_turn->links.size() || !m_deps.opener)
        return;
    const std::optional<QString> &url = m_turn->links[row].url;
    // Only web and mail addresses: a link an answer brings never opens a file
    // or another application.
    if (const std::optional<QUrl> address = url ? AskMarkdown::outsideAddress(*url) : std::nullopt)
        m_deps.opener->open(*address);
}

const AskAction *AskDeskModel::action(const QString &id) const
{
    if (!m_turn)
        return nullptr;
    // The pointer reaches into m_turn and ends with the next setTurn.
    for (const AskAction &a : m_turn->actions)
        if (a.id == id)
            return &a;
    return nullptr;
}

// The host's calls change the store, which hands the desk a new turn at
// once: each passes a copy, never a reference into the turn being replaced.

void AskDeskModel::confirm(const QString &actionId)
{
    if (const AskAction *a = action(actionId); a && m_deps.onConfirm)
        m_deps.onConfirm(AskAction(*a));
}

void AskDeskModel::dismiss(const QString &actionId)
{
    if (const AskAction *a = action(actionId); a && m_deps.onDismiss)
        m_deps.onDismiss(AskAction(*a));
}

void AskDeskModel::openActionLink(const QString &actionId)
{
    const AskAction *a = action(actionId);
    if (!a || !a->link || !m_deps.opener)
        return;
    // The address is checked here as well, not just where the card decides whether to offer the
    // link.
    if (const std::optional<QUrl> address = AskMarkdown::outsideAddress(*a->link))
        m_deps.opener->open(*address);
}

void AskDeskModel::toggle(int row)
{
    if (m_turn && row >= 0 && row < m_turn->tasks.size() && m_deps.onToggle)
        m_deps.onToggle(AskTask(m_turn->tasks[row]));
}

void AskDeskModel::openTask(int row)
{
    if (m_turn && row >= 0 && row < m_turn->tasks.size() && m_deps.onOpenNote)
        m_deps.onOpenNote(QString(m_turn->tasks[row].noteId), std::nullopt);
}

void AskDeskModel::openBoard()
{
    if (m_deps.opener && m_deps.board.isValid())
        m_deps.opener->open(m_deps.board);
}

void AskDeskModel::collapse()
{
    if (m_deps.onCollapse)
        m_deps.onCollapse();
    // Sent even when the host gave no callback, and after the callback has run.
    emit collapseAsked();
}

} // namespace Velto

#include "moc_AskDeskModel.cpp"
