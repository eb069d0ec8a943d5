/*
 * Reads the receipts of a note's earlier sends and words the panel's Jira row from them. appear()
 * starts one polling task that fetches the list, hands it to received() and sleeps pollWait
 * between reads, until no receipt is under way or the task is cancelled by disappear(). received()
 * stores the list in m_actions and emits changed(), on which the constructor's connection rebuilds
 * the row model. The rows and the Jira texts thus come from the same list.
 */
#include "Features/Notes/Send/SendToPanelState.h"

#include "Backend/Endpoints.h"
#include "Models/DateLabels.h"
#include "Models/Integrations/IntegrationMeta.h"
#include "Platform/Clock.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace Velto {

namespace {
const QString kSeparator = QStringLiteral(" \u00B7 ");

// The opener's answer says nothing the panel shows.
QCoro::Task<> openPage(Platform::UrlOpener *opener, QUrl url)
{
    co_await opener->openWeb(std::move(url));
}
} // namespace

SendToPanelState::SendToPanelState(QString noteId, int actionItemCount, APIClient api, Deps deps, Callbacks callbacks,
                                   QObject *parent)
    : QObject(parent), m_noteId(std::move(noteId)), m_actionItemCount(actionItemCount), m_api(std::move(api)),
      m_deps(deps), m_callbacks(std::move(callbacks))
{
    // The receipts' lines say how long ago, so they are read again on every
    // change, as the panel draws them.
    connect(this, &SendToPanelState::changed, this, [this] { m_receipts.setRows(receipts()); });
}

SendToPanelState::~SendToPanelState() = default;

QString openAndDone(int all, int done)
{
    // Of 5 items, 2 done give " (3 open, 2 done)", while 0 or 6 done give nothing. The leading
    // space lets callers append the result without testing it.
    if (done <= 0 || done > all)
        return {};
    return QStringLiteral(" (%1 open, %2 done)").arg(all - done).arg(done);
}

std::optional<NoteAction> SendToPanelState::earlierJira() const
{
    std::optional<NoteAction> newest;
    for (const NoteAction &action : m_actions) {
        // A send still under way counts as an earlier one, so the row warns about sending again
        // before it has finished.
        if (action.provider != u"atlassian" || action.status == u"failed" || action.status == u"error")
            continue;
        // An action without a time compares as an invalid QDateTime, which Qt orders before every
        // valid one, so a dated send wins over an undated one. On a tie the first in the list
        // stays.
        const auto at = [](const NoteAction &a) { return a.createdAt ? a.createdAt->date() : QDateTime(); };
        if (!newest || at(action) > at(*newest))
            newest = action;
    }
    return newest;
}

QString SendToPanelState::jiraButton() const
{
    return earlierJira() ? QStringLiteral("Send again") : QStringLiteral("Send");
}

QString SendToPanelState::jiraLine() const
{
    if (const std::optional<NoteAction> earlier = earlierJira()) {
        QString when;
        // Without a valid time `when` stays empty and the sentence runs from the status straight
        // to its full stop.
        if (earlier->createdAt && earlier->createdAt->isValid()) {
            DateLabels::Context context;
            if (m_deps.clock)
                context.now = m_deps.clock->now();
            when = u' ' + DateLabels::agoLabel(earlier->createdAt->date(), context);
        }
        return earlier->statusLabel() + when + QStringLiteral(". Sending again creates the issues again.");
    }
    // Four items with one done give "Create 4 issues, one per action item (3 open, 1 done)".
    return QStringLiteral("Create %1 issue%2, one per action item")
               .arg(m_actionItemCount)
               .arg(m_actionItemCount == 1 ? QString() : QStringLiteral("s"))
           + openAndDone(m_actionItemCount, m_doneCount);
}

bool SendToPanelState::settled(const NoteAction &action)
{
    // The poll stops on this test, so a further final status has to be added here, or its receipt
    // would stay "busy" and keep the panel reading.
    return action.status == u"success" || action.status == u"failed" || action.status == u"error";
}

QString SendToPanelState::title(const NoteAction &action)
{
    QStringList parts{IntegrationMeta::name(action.provider)};
    if (action.externalRef)
        parts << *action.externalRef;
    return parts.join(kSeparator);
}

QString SendToPanelState::line(const NoteAction &action) const
{
    // An error's text takes the place of the status label. The time is joined on only when there
    // is one, so no separator is left hanging.
    QStringList parts{action.error ? *action.error : action.statusLabel()};
    if (action.createdAt && action.createdAt->isValid()) {
        DateLabels::Context context;
        if (m_deps.clock)
            context.now = m_deps.clock->now();
        parts << DateLabels::agoLabel(action.createdAt->date(), context);
    }
    return parts.join(kSeparator);
}

std::optional<QUrl> SendToPanelState::page(const NoteAction &action)
{
    // None both without a link and when the link is refused as a web address; the receipt is then
    // not openable and open() does nothing for it.
    return action.externalUrl ? Platform::UrlOpener::webAddress(*action.externalUrl) : std::nullopt;
}

QList<SendToPanelState::Receipt> SendToPanelState::receipts() const
{
    QList<Receipt> rows;
    for (const NoteAction &action : m_actions) {
        // Success is tested first, so what is left of the settled ones has failed: "error" becomes
        // "failed", and an unlisted status such as "pending" becomes "busy".
        const QString mark = action.status == u"success" ? QStringLiteral("sent")
                             : settled(action)           ? QStringLiteral("failed")
                                                         : QStringLiteral("busy");
        rows << Receipt{action.id, mark, title(action), line(action), page(action).has_value()};
    }
    return rows;
}

bool SendToPanelState::unsettled() const
{
    // False for an empty list, so a note without earlier sends is read just once.
    return std::any_of(m_actions.begin(), m_actions.end(), [](const NoteAction &a) { return !settled(a); });
}

void SendToPanelState::received(std::optional<QList<NoteAction>> actions)
{
    // A failed read keeps the list it had.
    if (actions)
        m_actions = std::move(*actions);
    // Set after a failed read as well, and before the signal, so that fetching() is already false
    // when the view reads it.
    m_loaded = true;
    emit changed();
}

void SendToPanelState::appear()
{
    // A second call while the handle is set starts no second loop. Without a clock nothing is
    // read, since the loop could not wait between reads.
    if (m_poll.isSet() || !m_deps.clock)
        return;
    const QPointer<SendToPanelState> self(this);
    // The client, note id and clock are captured, so the loop needs the panel only to deliver a
    // list. The clock is a plain pointer and has to outlive the loop.
    m_poll = start([self, api = m_api, note = m_noteId, clock = m_deps.clock](CancelToken cancel) -> QCoro::Task<> {
        for (;;) {
            cancel.throwIfCancelled();
            std::optional<QList<NoteAction>> items;
            try {
                Endpoint<NoteActions> endpoint = Endpoints::noteActions<NoteActions>(note);
                const NoteActions answer = co_await api.send(std::move(endpoint), cancel);
                items = answer.items;
            } catch (const Cancelled &) {
                throw;
            } catch (...) {
                // Quiet: the loading row goes, the list stays.
            }
            // A cancel that came in with the answer ends the loop before the list is touched.
            cancel.throwIfCancelled();
            if (!self)
                co_return;
            self->received(std::move(items));
            // After a failed read this judges the list that was kept: with a busy receipt in it
            // the loop tries again after 3 s, with an empty one it ends.
            if (!self->unsettled())
                co_return;
            co_await clock->sleep(pollWait, cancel);
            // The panel may have gone during the wait; leaving here spares another request.
            if (!self)
                co_return;
        }
    });
}

void SendToPanelState::disappear()
{
    m_poll.cancel();
}

void SendToPanelState::open(const QString &id)
{
    for (const NoteAction &action : m_actions) {
        if (action.id != id)
            continue;
        if (const std::optional<QUrl> url = page(action); url && m_deps.opener)
            spawn(openPage(m_deps.opener, *url));
        return;
    }
}

void SendToPanelState::chooseJira()
{
    // With no action items there is nothing to create, so the page is not asked to open the Jira
    // dialog.
    if (m_actionItemCount >= 1 && m_callbacks.onJira)
        m_callbacks.onJira();
}

void SendToPanelState::close()
{
    if (m_callbacks.onClose)
        m_callbacks.onClose();
}

} // namespace Velto

#include "moc_SendToPanelState.cpp"
