#include "Features/Ask/AskPageHost.h"

#include "Backend/Backend.h"
#include "Features/Ask/AskStore.h"
#include "Features/Ask/AskViews.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

namespace Velto {

void AskTurnsModel::setLooks(const QList<QVariantMap> &looks)
{
    auto idOf = [](const QVariantMap &look) { return look.value(QStringLiteral("id")).toString(); };
    // Rows whose turn is gone leave; a new conversation replaces them all.
    int common = 0;
    while (common < m_looks.size() && common < looks.size() && idOf(m_looks[common]) == idOf(looks[common]))
        ++common;
    if (common < m_looks.size()) {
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
    if (looks.size() > m_looks.size()) {
        beginInsertRows({}, int(m_looks.size()), int(looks.size()) - 1);
        for (qsizetype i = m_looks.size(); i < looks.size(); ++i)
            m_looks << looks[i];
        endInsertRows();
    }
}

QVariant AskTurnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_looks.size() || role != LookRole)
        return {};
    return m_looks[index.row()];
}

AskPageHost::AskPageHost(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_kit(m_deps.kit),
      m_composer(AskComposer::Deps{&m_kit, m_deps.picker, true, QStringLiteral("Ask anything about your notes")}),
      m_desk(deskDeps()), m_conversations(conversationsDeps())
{
    connect(&m_desk, &AskDeskModel::focusChanged, this, &AskPageHost::focusChanged);
    AskStore *store = m_deps.store;
    connect(store, &AskStore::conversationsChanged, this, &AskPageHost::refresh);
    connect(store, &AskStore::pendingChanged, this, &AskPageHost::refreshComposer);
    connect(store, &AskStore::noticeChanged, this, &AskPageHost::noticeChanged);
    connect(store, &AskStore::composerFocusRequestChanged, this,
            [this] { m_composer.setFocusToken(m_deps.store->composerFocusRequest()); });
    if (m_deps.settings)
        connect(m_deps.settings, &Settings::dictationKeyChanged, this, &AskPageHost::refreshComposer);
    connect(&m_composer, &AskComposer::send, this, [this] {
        const QString question = m_composer.text();
        if (!m_composer.canSend())
            return;
        m_deps.store->send(question);
        m_composer.setText({});
    });
    connect(&m_composer, &AskComposer::stop, this, [this] { m_deps.store->stop(QStringLiteral("page")); });
    connect(&m_composer, &AskComposer::files, this, [this](const QList<QUrl> &urls) { m_deps.store->attach(urls); });
    connect(&m_composer, &AskComposer::removeUpload, this, [this](const QUuid &id) { m_deps.store->removeUpload(id); });
    m_composer.setFocusToken(store->composerFocusRequest());
    refresh();
}

AskPageHost::~AskPageHost() = default;

bool AskPageHost::empty() const { return m_deps.store->page().turns.isEmpty(); }
int AskPageHost::count() const { return int(m_deps.store->page().turns.size()); }

QString AskPageHost::greeting() const
{
    const QDateTime now = m_deps.kit.clock ? m_deps.kit.clock->now() : QDateTime::currentDateTime();
    return AskViews::greeting(now.toLocalTime().time());
}

QVariantList AskPageHost::starters() const
{
    QVariantList out;
    for (const AskStarter &s : AskViews::pageStarters())
        out << QVariantMap{{QStringLiteral("symbol"), s.symbol}, {QStringLiteral("label"), s.label},
                           {QStringLiteral("prompt"), s.prompt}};
    return out;
}

QVariantList AskPageHost::recipes() const
{
    QVariantList out;
    for (const AskRecipe &r : AskRecipe::all())
        out << QVariantMap{{QStringLiteral("label"), r.label}, {QStringLiteral("prompt"), r.prompt}};
    return out;
}

QString AskPageHost::notice() const { return m_deps.store->noticeText(); }

void AskPageHost::pick(const QString &prompt) { m_deps.store->send(prompt); }

void AskPageHost::edit(const QString &question)
{
    m_composer.setText(question);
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

void AskPageHost::cite(int number)
{
    m_desk.setTab(QStringLiteral("Sources"));
    m_desk.setFocus(number);
}

void AskPageHost::openThread(const QString &id) { m_deps.store->openThread(id); }

void AskPageHost::loadThreads() { spawn(m_deps.store->loadThreads()); }

void AskPageHost::deleteThread(const QString &id) { m_deps.store->deleteThread(id); }

AskDeskModel::Deps AskPageHost::deskDeps()
{
    AskDeskModel::Deps deps;
    deps.opener = m_deps.kit.opener;
    QUrl board = m_deps.webBase;
    board.setPath(board.path() + QStringLiteral("/dashboard/tasks"));
    deps.board = board;
    deps.context = [clock = m_deps.kit.clock] {
        DateLabels::Context context;
        if (clock)
            context.now = clock->now();
        return context;
    };
    deps.onOpenNote = [this](const QString &noteId, std::optional<qint64> moment) {
        if (m_deps.openNote)
            m_deps.openNote(noteId, moment);
    };
    // The desk's turn, looked up by id when the card is used.
    auto turnId = [this] { return m_desk.turn() ? m_desk.turn()->id : QUuid(); };
    const QString page = QStringLiteral("page");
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
    deps.onPick = [this](const QString &id) {
        openThread(id);
        emit sheetClosed();
    };
    deps.onNew = [this] {
        newChat();
        emit sheetClosed();
    };
    deps.onDelete = [this](const ChatThreadSummary &thread) { emit deleteAsked(thread.id, thread.title); };
    deps.onClose = [this] { emit sheetClosed(); };
    return deps;
}

void AskPageHost::newChat() { m_deps.store->newChat(); }

void AskPageHost::refresh()
{
    const AskConversation page = m_deps.store->page();
    const QString initials = m_deps.initials ? m_deps.initials() : QString();
    QList<QVariantMap> looks;
    for (qsizetype i = 0; i < page.turns.size(); ++i)
        // No evidence pane on this page yet: no sources button that would open none.
        looks << AskViews::turnLook(page.turns[i], i == page.turns.size() - 1, false, initials);
    m_turns.setLooks(looks);
    m_desk.setTurn(page.turns.isEmpty() ? std::nullopt : std::optional(page.turns.last()));
    refreshComposer();
    emit conversationChanged();
}

void AskPageHost::refreshComposer()
{
    AskStore *store = m_deps.store;
    m_composer.setAsking(store->pageAsking());
    m_composer.setUploads(store->pending());
    m_composer.setRoom(store->room());
    m_composer.setKey(m_deps.settings ? std::optional(m_deps.settings->dictationKey()) : std::nullopt);
}

} // namespace Velto
