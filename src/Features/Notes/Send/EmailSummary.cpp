#include "Features/Notes/Send/EmailSummary.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Core/Async/Tasks.h"
#include "Features/Notes/Sharing/NoteShareDialogState.h"

#include <algorithm>

namespace Velto {

namespace {

// Coroutines build no string literals of their own: their sentences come
// from here.
QString sendFailedFallback()
{
    return QStringLiteral("Couldn't send the summary");
}

} // namespace

std::shared_ptr<EmailSummaryModel> EmailSummaryModel::create(QString noteId, APIClient api)
{
    return std::shared_ptr<EmailSummaryModel>(new EmailSummaryModel(std::move(noteId), std::move(api)));
}

EmailSummaryModel::EmailSummaryModel(QString noteId, APIClient api) : m_noteId(std::move(noteId)), m_api(std::move(api))
{
}

EmailSummaryModel::~EmailSummaryModel() = default;

void EmailSummaryModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit changed();
}

QStringList EmailSummaryModel::recipients() const
{
    QStringList chosen(m_selected.begin(), m_selected.end());
    // Plain code-point order: UTF-16 order differs above U+FFFF.
    std::sort(chosen.begin(), chosen.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    for (const QString &extra : m_extras)
        if (!m_selected.contains(extra))
            chosen << extra;
    return chosen;
}

void EmailSummaryModel::toggle(const QString &address)
{
    if (!m_selected.remove(address))
        m_selected.insert(address);
    emit changed();
}

void EmailSummaryModel::addExtra(const QString &address)
{
    if (m_extras.contains(address))
        return;
    m_extras << address;
    emit changed();
}

void EmailSummaryModel::removeExtra(const QString &address)
{
    if (m_extras.removeAll(address) > 0)
        emit changed();
}

QCoro::Task<> EmailSummaryModel::load()
{
    const auto self = shared_from_this();
    std::optional<NoteParticipants> answer;
    try {
        Endpoint<NoteParticipants> endpoint = Endpoints::noteParticipants<NoteParticipants>(m_noteId);
        answer = co_await m_api.send(std::move(endpoint));
    } catch (...) {
        // Quiet: the dialog still takes addresses by hand.
    }
    if (answer) {
        m_people = answer->participants;
        for (const NoteParticipants::Person &person : m_people)
            if (person.suggestedEmails.size() == 1)
                m_selected.insert(person.suggestedEmails.first());
    }
    m_loading = false;
    emit changed();
}

QCoro::Task<std::optional<int>> EmailSummaryModel::send()
{
    const auto self = shared_from_this();
    const QStringList to = recipients();
    if (to.isEmpty() || m_sending)
        co_return std::nullopt;
    m_sending = true;
    emit changed();
    std::optional<int> sent;
    std::exception_ptr failure;
    try {
        Endpoint<SentSummary> endpoint = Endpoints::sendSummary<SentSummary>(m_noteId, to);
        const SentSummary answer = co_await m_api.send(std::move(endpoint));
        // A count of 0 is reported as the service gave it.
        sent = answer.sent ? int(*answer.sent) : int(to.size());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        m_error = words(failure, sendFailedFallback());
    m_sending = false;
    emit changed();
    co_return sent;
}

EmailSummaryDialogState::EmailSummaryDialogState(std::shared_ptr<EmailSummaryModel> model, Callbacks callbacks,
                                                 QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_callbacks(std::make_shared<const Callbacks>(std::move(callbacks)))
{
    connect(m_model.get(), &EmailSummaryModel::changed, this, &EmailSummaryDialogState::changed);
    connect(this, &EmailSummaryDialogState::changed, this, [this] { m_people.setRows(people()); });
    m_people.setRows(people());
}

EmailSummaryDialogState::~EmailSummaryDialogState() = default;

QList<EmailSummaryDialogState::Person> EmailSummaryDialogState::people() const
{
    QList<Person> rows;
    for (const NoteParticipants::Person &person : m_model->people()) {
        QStringList selected;
        for (const QString &address : person.suggestedEmails)
            if (m_model->selected().contains(address))
                selected << address;
        rows << Person{person.name, person.suggestedEmails.isEmpty(), person.suggestedEmails, selected};
    }
    return rows;
}

void EmailSummaryDialogState::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit changed();
}

QString EmailSummaryDialogState::sendLabel() const
{
    const qsizetype count = m_model->recipients().size();
    return count == 0 ? QStringLiteral("Send summary") : QStringLiteral("Send to %1").arg(count);
}

void EmailSummaryDialogState::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    spawn(m_model->load());
}

void EmailSummaryDialogState::add()
{
    // The same check as the share dialog's invitation, its own sentence.
    const std::optional<QString> checked = NoteShareDialogState::checkedAddress(m_draft);
    if (!checked) {
        m_model->setError(QStringLiteral("That doesn't look like an email address"));
        return;
    }
    m_model->setError(std::nullopt);
    m_model->addExtra(*checked);
    setDraft(QString());
}

void EmailSummaryDialogState::send()
{
    if (!canSend())
        return;
    spawn(runSend(m_model, m_callbacks));
}

void EmailSummaryDialogState::close()
{
    if (m_callbacks->onClose)
        m_callbacks->onClose();
}

QCoro::Task<> EmailSummaryDialogState::runSend(std::shared_ptr<EmailSummaryModel> model,
                                               std::shared_ptr<const Callbacks> callbacks)
{
    const std::optional<int> sent = co_await model->send();
    if (!sent)
        co_return;
    if (callbacks->onSent)
        callbacks->onSent(*sent);
    if (callbacks->onClose)
        callbacks->onClose();
}

} // namespace Velto

#include "moc_EmailSummary.cpp"
