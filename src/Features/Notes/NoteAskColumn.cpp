/*
 * Runs the chat beside an opened note by joining three sources: the note page, the Ask store and
 * the shared audio player, the last two reached through the page's host. setPage() wires their
 * signals with connectPage(), and each change leads to refresh(), which rebuilds the composer
 * state and the turn rows and then emits changed(). Actions go the other way, to the store under
 * noteKey() or to the page. Page, host, store and player can each be absent, so the accessors
 * return null and callers check before use.
 */
#include "Features/Notes/NoteAskColumn.h"

#include "Features/Ask/AskPageRules.h"
#include "Features/Ask/AskStore.h"
#include "Features/Ask/AskViews.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Settings/Store/Settings.h"

namespace Velto {

NoteAskColumnModel::NoteAskColumnModel(QObject *parent)
    : QObject(parent), m_kit(std::make_unique<AskViewKit>(AskViewKit::Deps{})),
      m_composer(AskComposer::Deps{nullptr, nullptr, false, QStringLiteral("Ask about this note")})
{
    m_starters.setRows(AskViews::noteStarters());
    m_composer.setRoom(0);
    connect(&m_composer, &AskComposer::send, this, &NoteAskColumnModel::send);
    connect(&m_composer, &AskComposer::stop, this, &NoteAskColumnModel::stop);
    connect(&m_composer, &AskComposer::focusChange, this, [this](bool focused) {
        if (m_page)
            m_page->setAskBoxFocused(focused);
    });
}

NoteAskColumnModel::~NoteAskColumnModel() = default;

QObject *NoteAskColumnModel::pageObject() const
{
    return m_page;
}

void NoteAskColumnModel::setPage(QObject *page)
{
    // An object of another type casts to null and counts as having no page.
    auto *typed = qobject_cast<NoteDetailPage *>(page);
    if (m_page == typed)
        return;
    m_page = typed;
    // The links and kit are replaced before pageChanged(), so a listener that reads kit again gets
    // the one for the new page.
    connectPage();
    emit pageChanged();
    refresh();
}

void NoteAskColumnModel::connectPage()
{
    // This can run again for the same page, so the old links are cut first; otherwise one signal
    // would call its handler several times.
    for (const auto &link : m_links)
        disconnect(link);
    m_links.clear();
    AskViewKit::Deps kit;
    if (m_page && m_page->host()) {
        const NotesPageHost::Deps &deps = m_page->host()->deps();
        kit = {deps.clock, deps.clipboard, deps.opener};
        if (deps.ask)
            m_links << connect(deps.ask, &AskStore::conversationsChanged, this, &NoteAskColumnModel::refresh);
        if (deps.player)
            for (auto signal :
                 {&AudioPlayer::positionMsChanged, &AudioPlayer::noteIdChanged, &AudioPlayer::playingChanged})
                m_links << connect(deps.player, signal, this, [this] {
                    // The tick's value has no meaning of its own. It changes so that bindings on
                    // it are evaluated again and ask playing() anew.
                    ++m_playerTick;
                    emit playerChanged();
                });
    }
    m_connectedHost = m_page ? m_page->host() : nullptr;
    if (m_page) {
        // The page may be given its host after this column is made: the
        // store, player and key come with the host, so connect again then.
        m_links << connect(m_page, &NoteDetailPage::changed, this, [this] {
            // Comparing with the remembered host limits rewiring to a real change of host; other
            // page changes need just the refresh.
            if (m_page && m_page->host() != m_connectedHost)
                connectPage();
            refresh();
        });
        m_links << connect(m_page, &NoteDetailPage::askFocusRequested, this,
                           [this] { m_composer.setFocusToken(QUuid::createUuid()); });
    }
    m_kit = std::make_unique<AskViewKit>(kit);
}

AskStore *NoteAskColumnModel::store() const
{
    return m_page && m_page->host() ? m_page->host()->deps().ask : nullptr;
}

AudioPlayer *NoteAskColumnModel::player() const
{
    return m_page && m_page->host() ? m_page->host()->deps().player : nullptr;
}

QString NoteAskColumnModel::noteId() const
{
    return m_page ? m_page->noteId() : QString();
}
QString NoteAskColumnModel::noteKey() const
{
    return QStringLiteral("note:") + noteId();
}
QString NoteAskColumnModel::title() const
{
    return m_page ? m_page->header()->title() : QString();
}

QString NoteAskColumnModel::content() const
{
    return AskPageRules::columnContent(m_page ? m_page->status() : NoteStatus::unknown);
}

QVariantMap NoteAskColumnModel::placeholder() const
{
    return AskPageRules::columnPlaceholder(content());
}

bool NoteAskColumnModel::empty() const
{
    // Having no store counts as empty, so newShown() and openShown() are false then too.
    return !store() || store()->conversation(noteKey()).turns.isEmpty();
}

bool NoteAskColumnModel::asking() const
{
    return store() && store()->isAsking(noteKey());
}

bool NoteAskColumnModel::newShown() const
{
    return !empty() && !asking();
}

bool NoteAskColumnModel::openShown() const
{
    // newShown() is true only when a store exists, so the store can be used here without another
    // check.
    return newShown() && store()->conversation(noteKey()).threadID.has_value();
}

std::optional<AskTurn> NoteAskColumnModel::turn(const QString &id) const
{
    // A found turn proves that the store exists, which again() and toggleTask() rely on when they
    // call it unchecked. The turn is returned as a copy.
    if (!store())
        return std::nullopt;
    for (const AskTurn &t : store()->conversation(noteKey()).turns)
        if (t.id == QUuid(id))
            return t;
    return std::nullopt;
}

void NoteAskColumnModel::send()
{
    const QString question = m_composer.text().trimmed();
    // The draft is cleared only after these checks, so pressing send during an answer leaves the
    // typed text in place.
    if (!store() || question.isEmpty() || asking())
        return;
    m_composer.setText({});
    store()->start(question, noteKey(), noteId(), {});
}

void NoteAskColumnModel::stop()
{
    if (store())
        store()->stop(noteKey());
}

void NoteAskColumnModel::pick(const QString &prompt)
{
    if (store())
        store()->start(prompt, noteKey(), noteId(), {});
}

void NoteAskColumnModel::edit(const QString &question)
{
    m_composer.setText(question);
    // Each focus request carries a new UUID, so two requests in a row have different tokens.
    m_composer.setFocusToken(QUuid::createUuid());
}

void NoteAskColumnModel::again(const QString &turnId)
{
    if (const auto t = turn(turnId))
        store()->start(t->question, noteKey(), noteId(), {});
}

void NoteAskColumnModel::cite(int number, const QString &turnId)
{
    const auto t = turn(turnId);
    if (!t)
        return;
    // The first source with the cited number wins, and a number without a source does nothing. A
    // source without a moment is passed on as -1.
    for (const AskSource &source : t->sources) {
        if (source.index && *source.index == number) {
            const auto at = AskPageRules::moment(source);
            openMoment(source.noteId, at ? double(*at) : -1);
            return;
        }
    }
}

void NoteAskColumnModel::openMoment(const QString &noteId, double moment)
{
    // Zero is a real moment, the very start, so absence is marked by a negative number. For this
    // note -1 plays from 0; for another note it becomes an invalid QVariant, which stays distinct
    // from 0.
    const bool has = moment >= 0;
    if (noteId == this->noteId()) {
        emit playAsked(has ? qint64(moment) : 0);
        if (m_page)
            m_page->play(has ? qint64(moment) : 0);
        return;
    }
    const QVariant at = has ? QVariant(qint64(moment)) : QVariant();
    emit openAsked(noteId, at);
    if (m_page)
        m_page->openNoteAt(noteId, at);
}

void NoteAskColumnModel::toggleTask(const QString &turnId, int row)
{
    const auto t = turn(turnId);
    // The row indexes the same task order that refresh() puts in noteTasks. The bounds check
    // covers a row that no longer exists because the turn has changed.
    if (t && row >= 0 && row < t->tasks.size())
        store()->toggle(t->tasks[row], t->id, noteKey());
}

void NoteAskColumnModel::openInAsk()
{
    if (!store())
        return;
    // A conversation without a thread id has nothing to load on the Ask page, so nothing happens.
    // Past store(), the page and its host are known to exist.
    const auto thread = store()->conversation(noteKey()).threadID;
    if (!thread)
        return;
    if (Navigation *navigation = m_page->host()->deps().navigation)
        navigation->setPage(Page::ask);
    store()->openThread(*thread);
}

void NoteAskColumnModel::newConversation()
{
    if (!store())
        return;
    store()->clear(AskScope::note(noteId(), title()));
    m_composer.setText({});
    m_composer.setFocusToken(QUuid::createUuid());
}

bool NoteAskColumnModel::playing(const QString &noteId, double moment) const
{
    const AudioPlayer *p = player();
    if (!p)
        return false;
    return AskPageRules::momentPlaying(p->noteId(), p->playing(), p->positionMs(), noteId,
                                       moment >= 0 ? std::optional(qint64(moment)) : std::nullopt);
}

void NoteAskColumnModel::takeFocusRequest()
{
    AskStore *s = store();
    if (!s || s->focusRequest().isNull())
        return;
    // The request is removed from the store as it is taken, so a second call finds none and leaves
    // the focus alone.
    s->setFocusRequest({});
    m_composer.setFocusToken(QUuid::createUuid());
}

void NoteAskColumnModel::leave()
{
    if (m_page)
        m_page->setAskBoxFocused(false);
}

void NoteAskColumnModel::refresh()
{
    m_composer.setAsking(asking());
    Settings *settings = m_page && m_page->host() ? m_page->host()->deps().settings : nullptr;
    // Without settings the composer gets no key at all, as opposed to some default key.
    m_composer.setKey(settings ? std::optional(settings->dictationKey()) : std::nullopt);
    QList<QVariantMap> looks;
    if (AskStore *s = store()) {
        const AskConversation c = s->conversation(noteKey());
        QString initials;
        // Both the me callback and the user it returns may be missing; the initials then stay
        // empty.
        if (m_page->host()->deps().me)
            if (const auto user = m_page->host()->deps().me())
                initials = user->initials();
        const DateLabels::Context context;
        for (qsizetype i = 0; i < c.turns.size(); ++i) {
            const AskTurn &t = c.turns[i];
            QVariantMap look = AskViews::turnLook(t, i == c.turns.size() - 1, false, initials, context, &m_clocks);
            QVariantList tasks, moments;
            // Tasks and cited moments are held back until the turn is finished; until then both
            // lists are present but empty.
            if (!t.inProgress()) {
                for (const AskTask &task : t.tasks)
                    tasks << AskPageRules::taskLook(task);
                for (const AskSource &source : t.cited())
                    moments << AskPageRules::momentLook(source, noteId());
            }
            look[QStringLiteral("noteTasks")] = tasks;
            look[QStringLiteral("moments")] = moments;
            looks << look;
        }
    }
    // Without a store the list is empty, which clears rows left from an earlier page. The rows are
    // set before changed(), so listeners see turns and properties that agree.
    m_turns.setLooks(looks);
    emit changed();
}

} // namespace Velto

#include "moc_NoteAskColumn.cpp"
