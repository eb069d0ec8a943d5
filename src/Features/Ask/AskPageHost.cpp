/*
 * Backs the Ask page: it turns the store's current conversation into rows, labels and panel states
 * for the view, and passes the reader's actions back to the store. A change in the store's
 * conversations runs refresh(), where react() first compares the conversation with the last one
 * seen, then the turn looks go to AskTurnsModel, the followed turn to the desk, and the composer
 * is brought up to date. Most getters hold no copy and read the store's page when asked. The desk
 * shows the turn that followed() picks from m_deskPinned, so a change of that pin has to come
 * before the desk is given its turn. Scroll following and notice expiry run as tasks between
 * appear() and disappear().
 */
#include "Features/Ask/AskPageHost.h"

#include "Backend/Backend.h"
#include "Features/Ask/AskPageRules.h"
#include "Features/Ask/AskStore.h"
#include "Features/Ask/AskViews.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Shell/Navigation.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <algorithm>

namespace Velto {

// Keeps the longest run of leading rows whose ids match and touches nothing else there but changed
// looks, so an answer that grows in the last turn updates one row. Going from ids A, B, C to A, B,
// D keeps two rows, removes C and inserts D. Ids are compared by position, so a turn inserted in
// the middle replaces the rows after it.
void AskTurnsModel::setLooks(const QList<QVariantMap> &looks)
{
    auto idOf = [](const QVariantMap &look) { return look.value(QStringLiteral("id")).toString(); };
    // Rows whose turn is gone leave; a new conversation replaces them all.
    int common = 0;
    while (common < m_looks.size() && common < looks.size() && idOf(m_looks[common]) == idOf(looks[common]))
        ++common;
    if (common < m_looks.size()) {
        // The end row is inclusive, hence the minus one; the surrounding test keeps an empty range
        // from being announced.
        beginRemoveRows({}, common, int(m_looks.size()) - 1);
        m_looks.resize(common);
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i) {
        if (m_looks[i] != looks[i]) {
            m_looks[i] = looks[i];
            emit dataChanged(index(i), index(i));
        }
    }
    // With a first screen of 8, replacing all rows by 30 looks sets the build start to row 22,
    // while one turn added to 30 rows keeps the current start. The minimum pulls a start left over
    // from a longer list back to the rows that were kept. This happens before the insertion, so
    // the new start is already in place when the rows arrive.
    if (looks.size() - m_looks.size() > m_firstScreen)
        setBuildFrom(int(looks.size()) - m_firstScreen);
    else
        setBuildFrom(std::min(m_buildFrom, int(m_looks.size())));
    if (looks.size() > m_looks.size()) {
        beginInsertRows({}, int(m_looks.size()), int(looks.size()) - 1);
        for (qsizetype i = m_looks.size(); i < looks.size(); ++i)
            m_looks << looks[i];
        endInsertRows();
    }
}

void AskTurnsModel::setFirstScreen(int rows)
{
    // Counts below 1 are ignored. The current build start stays as it is; the new count takes
    // effect when setLooks() next adds more rows than fit in it.
    if (rows < 1 || rows == m_firstScreen)
        return;
    m_firstScreen = rows;
    emit buildFromChanged();
}

void AskTurnsModel::buildEarlier(int rows)
{
    // Moves the start towards row 0 and stops there: from 22, asking for 10 gives 12, and asking
    // for 40 gives 0. A negative count is taken as 0, so the start can't move later.
    setBuildFrom(std::max(0, m_buildFrom - std::max(0, rows)));
}

void AskTurnsModel::setBuildFrom(int row)
{
    if (row == m_buildFrom)
        return;
    m_buildFrom = row;
    emit buildFromChanged();
}

QVariant AskTurnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_looks.size() || role != LookRole)
        return {};
    return m_looks[index.row()];
}

// The other members are built from m_deps and not from the parameter, which has been moved from.
// The header must therefore declare m_deps ahead of m_kit, m_composer, m_desk and m_conversations,
// since members are initialised in declaration order.
AskPageHost::AskPageHost(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_kit(m_deps.kit),
      m_composer(AskComposer::Deps{&m_kit, m_deps.picker, true, QStringLiteral("Ask anything about your notes")}),
      m_desk(deskDeps()), m_conversations(conversationsDeps())
{
    connect(&m_desk, &AskDeskModel::focusChanged, this, &AskPageHost::focusChanged);
    m_recipes.setRows(AskPageRules::recipes(m_recipesOpen));
    // Recipe rows depend on m_recipesOpen alone, but toggleRecipes() announces itself through the
    // general stateChanged, so the rows are set again on each state change.
    connect(this, &AskPageHost::stateChanged, this,
            [this] { m_recipes.setRows(AskPageRules::recipes(m_recipesOpen)); });
    connect(&m_desk, &AskDeskModel::collapseAsked, this, &AskPageHost::toggleDesk);
    AskStore *store = m_deps.store;
    connect(store, &AskStore::conversationsChanged, this, &AskPageHost::refresh);
    connect(store, &AskStore::pendingChanged, this, &AskPageHost::refreshComposer);
    connect(store, &AskStore::noticeChanged, this, [this] {
        emit noticeChanged();
        watchNotice();
    });
    connect(store, &AskStore::composerFocusRequestChanged, this,
            [this] { m_composer.setFocusToken(m_deps.store->composerFocusRequest()); });
    if (m_deps.settings)
        connect(m_deps.settings, &Settings::dictationKeyChanged, this, &AskPageHost::refreshComposer);
    connect(&m_composer, &AskComposer::send, this, &AskPageHost::send);
    connect(&m_composer, &AskComposer::stop, this, [this] { m_deps.store->stop(QStringLiteral("page")); });
    connect(&m_composer, &AskComposer::files, this, [this](const QList<QUrl> &urls) { m_deps.store->attach(urls); });
    connect(&m_composer, &AskComposer::removeUpload, this, [this](const QUuid &id) { m_deps.store->removeUpload(id); });
    // The connections above report later changes, so the present focus request and conversation
    // are read once by hand. This refresh() is also the first look that react() records without
    // acting on it.
    m_composer.setFocusToken(store->composerFocusRequest());
    refresh();
}

AskPageHost::~AskPageHost() = default;

bool AskPageHost::empty() const
{
    return m_deps.store->page().turns.isEmpty();
}
int AskPageHost::count() const
{
    return int(m_deps.store->page().turns.size());
}

QString AskPageHost::greeting() const
{
    // The greeting goes by the reader's time of day, so the clock's moment is converted to local
    // time first.
    const QDateTime now = m_deps.kit.clock ? m_deps.kit.clock->now() : QDateTime::currentDateTime();
    return AskViews::greeting(now.toLocalTime().time());
}

QVariantList AskPageHost::starters() const
{
    return AskPageRules::starters(AskViews::pageStarters());
}

QString AskPageHost::notice() const
{
    return m_deps.store->noticeText();
}

// ---- the conversation ----

QString AskPageHost::title() const
{
    return AskPageRules::title(m_deps.store->page());
}
bool AskPageHost::hasNote() const
{
    return m_deps.store->page().noteID.has_value();
}

QString AskPageHost::noteChip() const
{
    const auto title = m_deps.store->page().noteTitle;
    // A missing title and an empty one both fall back to the general label.
    return title && !title->isEmpty() ? *title : QStringLiteral("This note");
}

int AskPageHost::evidenceCount() const
{
    return AskPageRules::evidenceCount(followed());
}
QString AskPageHost::lead() const
{
    return AskPageRules::lead(m_deps.store->page());
}
QString AskPageHost::loadError() const
{
    return m_deps.store->page().loadError.value_or(QString());
}

bool AskPageHost::retryShown() const
{
    const AskConversation page = m_deps.store->page();
    // An error alone isn't enough: retry() needs a thread id to reopen and does nothing without
    // one.
    return page.loadError && page.threadID;
}

QVariant AskPageHost::emptyNoteTitle() const
{
    return AskPageRules::emptyNoteTitle(m_deps.store->page());
}

std::optional<AskTurn> AskPageHost::followed() const
{
    return AskPageRules::followed(m_deps.store->page(), m_deskPinned);
}

QString AskPageHost::followedId() const
{
    const auto turn = followed();
    return turn ? turn->id.toString() : QString();
}

QString AskPageHost::fileLine() const
{
    return AskPageRules::fileLine(m_deps.store->page().files);
}
QString AskPageHost::fileTip() const
{
    return AskPageRules::fileTip(m_deps.store->page().files);
}
QString AskPageHost::footer() const
{
    return AskPageRules::footer(m_deps.store->page());
}

bool AskPageHost::recipesShown() const
{
    return AskPageRules::recipesShown(m_deps.store->page(), m_deps.store->pageAsking());
}

QString AskPageHost::recipesToggle() const
{
    return AskPageRules::recipesToggle(m_recipesOpen);
}

QString AskPageHost::placeholder() const
{
    return AskPageRules::placeholder(m_deps.store->page(), m_deps.store->pending());
}

// ---- the page's own state ----

void AskPageHost::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    emit stateChanged();
}

bool AskPageHost::wide() const
{
    return AskPageRules::wide(m_width);
}

bool AskPageHost::deskShown() const
{
    // The two layouts keep separate states. A wide page goes by the collapsed preference, a narrow
    // one by m_deskOver, so opening the desk over a narrow page leaves the preference alone.
    return wide() ? !deskCollapsed() : m_deskOver;
}

bool AskPageHost::deskCollapsed() const
{
    // The stored preference wins when there is a defaults store; the member stands in without one
    // and lasts as long as this object.
    return m_deps.defaults ? m_deps.defaults->boolValue(QStringLiteral("askDeskCollapsed")) : m_collapsedForRun;
}

QVariantMap AskPageHost::deleteAsk() const
{
    if (!m_pendingDelete)
        return {};
    return {{QStringLiteral("title"), QStringLiteral("Delete this conversation?")},
            {QStringLiteral("line"), QStringLiteral("\u201C") + m_pendingDelete->title
                                         + QStringLiteral("\u201D and everything in it will be removed. This can't "
                                                          "be undone.")},
            {QStringLiteral("confirm"), QStringLiteral("Delete")},
            {QStringLiteral("id"), m_pendingDelete->id}};
}

void AskPageHost::setDropping(bool dropping)
{
    if (m_dropping == dropping)
        return;
    m_dropping = dropping;
    emit stateChanged();
}

void AskPageHost::setPinned(bool pinned)
{
    if (m_pinned == pinned)
        return;
    m_pinned = pinned;
    emit stateChanged();
}

void AskPageHost::setDeskPinned(const std::optional<QUuid> &turn)
{
    if (m_deskPinned == turn)
        return;
    m_deskPinned = turn;
    // followed() reads m_deskPinned, so the pin has to be set before this call or the desk would
    // get the previous turn.
    m_desk.setTurn(followed());
    emit conversationChanged();
}

// ---- actions ----

void AskPageHost::pick(const QString &prompt)
{
    m_deps.store->send(prompt);
}

void AskPageHost::send()
{
    const QString question = m_composer.text().trimmed();
    // The typed text stays in the composer when the question can't be sent yet, because it is
    // cleared after this check.
    if (question.isEmpty() || m_deps.store->pageAsking() || m_deps.store->uploading())
        return;
    m_composer.setText({});
    m_deps.store->send(question);
}

void AskPageHost::edit(const QString &question)
{
    m_composer.setText(question);
    // Focus is asked for through a token that travels by way of the store back to the composer. A
    // fresh id makes each request differ from the last, so a repeated edit still counts as a
    // change.
    m_deps.store->setComposerFocusRequest(QUuid::createUuid());
}

void AskPageHost::again(const QString &turnId)
{
    for (const AskTurn &turn : m_deps.store->page().turns) {
        if (turn.id == QUuid(turnId)) {
            m_deps.store->send(turn.question);
            return;
        }
    }
}

// With turns A, B and C, citing from A pins the desk to A, while citing from C clears the pin, so
// a later turn D will be followed. An empty or malformed id becomes a null QUuid and also clears
// the pin.
void AskPageHost::cite(int number, const QString &turnId)
{
    const AskConversation page = m_deps.store->page();
    const QUuid turn(turnId);
    // The newest turn's citation leaves the desk following the newest turn.
    setDeskPinned(turn.isNull() || page.turns.isEmpty() || page.turns.last().id == turn ? std::nullopt
                                                                                        : std::optional(turn));
    m_desk.setFocus(number);
    m_desk.setTab(QStringLiteral("Sources"));
    openDesk();
}

void AskPageHost::showSources(const QString &turnId)
{
    // Minus one stands for no citation in focus; the rest is the same path as a citation, ending
    // with the Sources tab open.
    cite(-1, turnId);
}

void AskPageHost::newChat()
{
    m_deps.store->newChat();
    m_composer.setText({});
}

void AskPageHost::openThread(const QString &id)
{
    m_deps.store->openThread(id);
    m_composer.setText({});
    closeThreads();
}

void AskPageHost::loadThreads()
{
    // This load isn't tied to m_threadsLoad, so disappear() doesn't drop its handle as it does for
    // the load started in appear().
    spawn(m_deps.store->loadThreads());
}

void AskPageHost::retry()
{
    const auto thread = m_deps.store->page().threadID;
    if (!thread)
        return;
    // The id is held in a local copy because newChat() comes before the thread is opened again.
    // Both calls go straight to the store, past this class's own versions, which would clear the
    // composer.
    const QString id = *thread;
    m_deps.store->newChat();
    m_deps.store->openThread(id);
}

void AskPageHost::openDesk()
{
    if (wide()) {
        // Both the preference and the member are written, so deskCollapsed() gives the same answer
        // whichever of them it reads.
        if (m_deps.defaults)
            m_deps.defaults->set(QStringLiteral("askDeskCollapsed"), false);
        m_collapsedForRun = false;
    } else {
        m_deskOver = true;
    }
    emit stateChanged();
}

void AskPageHost::toggleDesk()
{
    if (wide()) {
        const bool collapsed = !deskCollapsed();
        if (m_deps.defaults)
            m_deps.defaults->set(QStringLiteral("askDeskCollapsed"), collapsed);
        m_collapsedForRun = collapsed;
    } else {
        m_deskOver = !m_deskOver;
    }
    emit stateChanged();
}

void AskPageHost::toggleThreads()
{
    // The list is reset and loaded anew on opening; closing leaves it untouched.
    if (!m_threadsOpen) {
        m_conversations.reset();
        loadThreads();
    }
    m_threadsOpen = !m_threadsOpen;
    emit stateChanged();
}

void AskPageHost::closeThreads()
{
    if (!m_threadsOpen)
        return;
    m_threadsOpen = false;
    emit stateChanged();
}

void AskPageHost::askDelete(const ChatThreadSummary &thread)
{
    m_pendingDelete = thread;
    emit stateChanged();
}

void AskPageHost::cancelDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    emit stateChanged();
}

void AskPageHost::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    // Copied out because reset() destroys the summary that owns the string, and deleteThread()
    // takes it by reference. The question is closed before the deletion starts, so the
    // cancelDelete() inside deleteThread() finds nothing left to do.
    const QString id = m_pendingDelete->id;
    m_pendingDelete.reset();
    emit stateChanged();
    deleteThread(id);
}

void AskPageHost::deleteThread(const QString &id)
{
    cancelDelete();
    if (!id.isEmpty())
        m_deps.store->deleteThread(id);
}

bool AskPageHost::drop(const QList<QUrl> &urls)
{
    setDropping(false);
    // Files are attached one at a time and unusable addresses are skipped. The drop is still
    // reported as accepted when none remain.
    for (const QUrl &url : urls)
        if (url.isValid() && !url.isEmpty())
            m_deps.store->attach({url});
    return true;
}

void AskPageHost::toggleRecipes()
{
    m_recipesOpen = !m_recipesOpen;
    emit stateChanged();
}

void AskPageHost::track(double contentHeight, double contentY, double visibleHeight)
{
    // In this mode scrolling doesn't change m_pinned, which then moves through jump() and react()
    // alone.
    if (m_deps.forceLegacy)
        return;
    setPinned(AskPageRules::pinned(contentHeight, contentY, visibleHeight));
}

void AskPageHost::jump()
{
    setPinned(true);
    emit scrollToEnd(true);
}

void AskPageHost::appear()
{
    // Must be set before follow() and watchNotice() below, as both return at once while the page
    // is off screen.
    m_onScreen = true;
    if (m_deps.store->page().turns.isEmpty())
        m_deps.store->setComposerFocusRequest(QUuid::createUuid());
    m_threadsLoad = start([weak = QPointer<AskStore>(m_deps.store)](CancelToken) -> QCoro::Task<> {
        if (weak)
            co_await weak->loadThreads();
    });
    follow();
    watchNotice();
}

void AskPageHost::disappear()
{
    m_onScreen = false;
    m_follow = TaskHandle();
    m_noticeWait = TaskHandle();
    m_threadsLoad = TaskHandle();
}

// While an answer streams and the reader is at the end, the transcript
// follows it a few times a second; the loop ends with the answer.
void AskPageHost::follow()
{
    // The former loop's handle is dropped even when no new loop starts, which is how react() ends
    // the following once the answer is done.
    m_follow = TaskHandle();
    if (!m_onScreen || !m_deps.kit.clock || !m_deps.store->pageAsking())
        return;
    const QPointer<AskPageHost> self(this);
    Platform::Clock *clock = m_deps.kit.clock;
    m_follow = start([self, clock](CancelToken token) -> QCoro::Task<> {
        // Checked again after each sleep, since the page may have been destroyed meanwhile; the
        // guarded pointer is tested before anything is read through it. A reader who scrolls away
        // doesn't end the loop, so following resumes on returning to the end.
        while (self && !token.isCancelled() && self->m_deps.store->pageAsking()) {
            if (self->m_pinned)
                emit self->scrollToEnd(false);
            co_await clock->sleep(followEvery, token);
        }
    });
}

// A notice shows for 4 s from when it is shown; a new text starts its own wait.
void AskPageHost::watchNotice()
{
    m_noticeWait = TaskHandle();
    const QString text = m_deps.store->noticeText();
    if (!m_onScreen || text.isEmpty() || !m_deps.kit.clock)
        return;
    const QPointer<AskPageHost> self(this);
    Platform::Clock *clock = m_deps.kit.clock;
    m_noticeWait = start([self, clock, text](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(noticeFor, token);
        // The text is compared again after the wait so that a notice which has since replaced this
        // one isn't cleared early.
        if (self && self->m_deps.store->noticeText() == text)
            self->m_deps.store->setNotice(std::nullopt);
    });
}

// Runs while the constructor is still initialising members. The callbacks capture this and read
// m_desk when they are called, so they must not be called before m_desk exists.
AskDeskModel::Deps AskPageHost::deskDeps()
{
    AskDeskModel::Deps deps;
    deps.opener = m_deps.kit.opener;
    QUrl board = m_deps.webBase;
    // Appended to the base address's own path: a base path of /app gives /app/dashboard/tasks.
    board.setPath(board.path() + QStringLiteral("/dashboard/tasks"));
    deps.board = board;
    // Built on each call, so labels are worked out against the current time and not the time the
    // page was created.
    deps.context = [clock = m_deps.kit.clock] {
        DateLabels::Context context;
        if (clock)
            context.now = clock->now();
        return context;
    };
    deps.onOpenNote = [this](const QString &noteId, std::optional<qint64> moment) {
        if (m_deps.navigation)
            m_deps.navigation->showNote(noteId, moment);
    };
    // The desk's turn, looked up by id when the card is used.
    auto turnId = [this] { return m_desk.turn() ? m_desk.turn()->id : QUuid(); };
    const QString page = QStringLiteral("page");
    // The three card callbacks test for a turn first, which keeps the null id that turnId() gives
    // without one from reaching the store. The tag is the same one the composer's stop uses.
    deps.onConfirm = [this, turnId, page](const AskAction &a) {
        if (m_desk.turn())
            m_deps.store->confirm(a, turnId(), page);
    };
    deps.onDismiss = [this, turnId, page](const AskAction &a) {
        if (m_desk.turn())
            m_deps.store->dismiss(a, turnId(), page);
    };
    deps.onToggle = [this, turnId, page](const AskTask &t) {
        if (m_desk.turn())
            m_deps.store->toggle(t, turnId(), page);
    };
    return deps;
}

AskConversationsModel::Deps AskPageHost::conversationsDeps()
{
    AskConversationsModel::Deps deps;
    deps.store = m_deps.store;
    deps.now = [clock = m_deps.kit.clock] { return clock ? clock->now() : QDateTime::currentDateTimeUtc(); };
    deps.onPick = [this](const QString &id) { openThread(id); };
    deps.onNew = [this] {
        newChat();
        closeThreads();
    };
    // Deleting from the list merely raises the question; the store is told once confirmDelete()
    // runs.
    deps.onDelete = [this](const ChatThreadSummary &thread) { askDelete(thread); };
    deps.onClose = [this] { closeThreads(); };
    return deps;
}

// The page's reactions to its conversation; none for the first look.
void AskPageHost::react(const AskConversation &page)
{
    const bool asking = m_deps.store->pageAsking();
    // The first look records a starting point, so a page created on an existing conversation
    // neither scrolls nor opens the desk for actions that were already waiting.
    if (!m_seen) {
        m_seen = true;
        m_lastCount = page.turns.size();
        m_lastThread = page.threadID;
        m_lastLoading = page.loading;
        m_lastAsking = asking;
        m_lastPending = AskPageRules::pendingActions(followed());
        return;
    }
    if (page.turns.size() != m_lastCount) {
        m_lastCount = page.turns.size();
        m_deskPinned.reset();
        m_desk.setFocus(-1);
        setPinned(true);
        emit scrollToEnd(true);
    }
    // Checked apart from the turn count because moving between two threads of three turns each
    // leaves the count equal.
    if (page.threadID != m_lastThread) {
        m_lastThread = page.threadID;
        m_deskPinned.reset();
        m_desk.setFocus(-1);
        closeThreads();
    }
    if (page.loading != m_lastLoading) {
        m_lastLoading = page.loading;
        emit scrollToEnd(false);
    }
    // Counted after the resets above, because followed() depends on the pin they may clear. The
    // desk opens on the step from none to some: 0 to 2 opens Tasks, while 2 to 3 leaves the
    // reader's tab and a closed desk alone.
    const int pending = AskPageRules::pendingActions(followed());
    if (m_lastPending == 0 && pending > 0) {
        m_desk.setTab(QStringLiteral("Tasks"));
        openDesk();
    }
    m_lastPending = pending;
    if (asking != m_lastAsking) {
        m_lastAsking = asking;
        follow();
    }
}

void AskPageHost::refresh()
{
    const AskConversation page = m_deps.store->page();
    // Comes first because it can clear the desk's pin, which the setTurn(followed()) call further
    // down relies on.
    react(page);
    const QString initials = m_deps.initials ? m_deps.initials() : QString();
    QList<QVariantMap> looks;
    looks.reserve(page.turns.size());
    const DateLabels::Context context;
    // Looks are rebuilt for the whole conversation, with the last turn flagged as newest;
    // setLooks() then narrows this to the rows that differ.
    for (qsizetype i = 0; i < page.turns.size(); ++i)
        looks << AskViews::turnLook(page.turns[i], i == page.turns.size() - 1, true, initials, context, &m_clocks);
    m_turns.setLooks(looks);
    m_desk.setTurn(followed());
    refreshComposer();
    emit conversationChanged();
}

void AskPageHost::refreshComposer()
{
    AskStore *store = m_deps.store;
    m_composer.setAsking(store->pageAsking());
    m_composer.setUploads(store->pending());
    m_composer.setRoom(store->room());
    m_composer.setPlaceholder(placeholder());
    // Without settings the composer is given no key at all, not a default one.
    m_composer.setKey(m_deps.settings ? std::optional(m_deps.settings->dictationKey()) : std::nullopt);
}

} // namespace Velto

#include "moc_AskPageHost.cpp"
