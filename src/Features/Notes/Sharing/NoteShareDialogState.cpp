/*
 * Turns one note's share model into the texts, switches and rows of the share dialog, and the
 * user's clicks into calls on that model. Changes in the model arrive through modelChanged(),
 * which times the footer message and emits changed(), and that signal also rebuilds the people
 * rows. Turning the link off and removing a person first open a question, whose stored action runs
 * from confirmQuestion(). Work on the model holds a shared pointer to it and so can finish after
 * the dialog has gone, while the way back to the dialog is a QPointer.
 */
#include "Features/Notes/Sharing/NoteShareDialogState.h"

#include "Models/Initials.h"
#include "Models/TextUnits.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clock.h"

#include <QtCore/QRegularExpression>

namespace Velto {

NoteShareDialogState::NoteShareDialogState(std::shared_ptr<NoteShareModel> model, bool hasVideo, std::optional<User> me,
                                           Deps deps, QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_hasVideo(hasVideo), m_me(std::move(me)), m_deps(deps)
{
    connect(m_model.get(), &NoteShareModel::changed, this, &NoteShareDialogState::modelChanged);
    // Connected here in the constructor, ahead of outside listeners, so the rows are already
    // rebuilt when those hear changed(), as Qt calls slots in the order of connection.
    connect(this, &NoteShareDialogState::changed, this, [this] { m_rows.setRows(rows()); });
    // Needed once by hand, since changed() hasn't fired yet and the list would start out empty.
    m_rows.setRows(rows());
}

NoteShareDialogState::~NoteShareDialogState() = default;

void NoteShareDialogState::setEmail(const QString &email)
{
    // Setting the same text again emits nothing, which keeps a field bound both ways from
    // triggering itself.
    if (m_email == email)
        return;
    m_email = email;
    emit changed();
}

bool NoteShareDialogState::canSend() const
{
    // Asks just for some text and no invitation under way; whether it looks like an address is
    // decided in send(), so a wrong one gets an error message instead of a dead button.
    return !TextUnits::trimBlanks(m_email).isEmpty() && !m_model->sending();
}

QString NoteShareDialogState::linkSubtitle() const
{
    return linkOn() ? QStringLiteral("Anyone who has this link can view.")
                    : QStringLiteral("Off. Only invited people can open this note.");
}

QString NoteShareDialogState::address() const
{
    const auto link = m_model->live();
    return link ? m_model->address(link->token).toString(QUrl::FullyEncoded) : QString();
}

QString NoteShareDialogState::linkToken() const
{
    const auto link = m_model->live();
    return link ? link->token : QString();
}

QString NoteShareDialogState::includeLabel() const
{
    return m_hasVideo ? QStringLiteral("Include video recording") : QStringLiteral("Include audio recording");
}

QString NoteShareDialogState::line(const NoteGrant &grant)
{
    QStringList parts;
    // The address goes on the second line when the grant has a name. With neither part the list is
    // empty and join() gives an empty string.
    if (grant.name && !grant.name->isEmpty())
        parts << grant.email;
    if (grant.hasAccount == false)
        parts << QStringLiteral("Invited, hasn't signed up yet");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QList<SharePerson> NoteShareDialogState::rows() const
{
    QList<SharePerson> out;
    if (m_me) {
        const QString name = m_me->name && !m_me->name->isEmpty() ? *m_me->name : m_me->email;
        out << SharePerson{QStringLiteral("owner"),
                           Initials::of(m_me->name, m_me->email),
                           true,
                           name + QStringLiteral(" (you)"),
                           QStringLiteral("Owner"),
                           QString(),
                           false,
                           QString()};
    }
    for (const NoteGrant &grant : m_model->people()) {
        // A person whose removal is running stays in the list but loses the remove button until
        // the model is done. The role is shown with a capital, "viewer" as "Viewer".
        out << SharePerson{grant.id,
                           Initials::of(grant.name, grant.email),
                           false,
                           grant.displayName(),
                           line(grant),
                           TextUnits::upperFirst(grant.role),
                           !m_model->removing().contains(grant.id),
                           QStringLiteral("Remove ") + grant.displayName()};
    }
    return out;
}

QVariantMap NoteShareDialogState::question() const
{
    // The action isn't part of the map; the view hands the id back to confirmQuestion(), which
    // finds the action by it.
    if (!m_question)
        return {};
    return {{QStringLiteral("id"), m_question->id},
            {QStringLiteral("title"), m_question->title},
            {QStringLiteral("line"), m_question->line},
            {QStringLiteral("confirm"), m_question->confirm}};
}

QString NoteShareDialogState::message() const
{
    // An error hides a notice that is set at the same time.
    if (const auto error = m_model->error())
        return *error;
    return m_model->notice().value_or(QString());
}

QString NoteShareDialogState::linkStatus() const
{
    return linkOn() ? QStringLiteral("Link access is active") : QStringLiteral("Link access is off");
}

std::optional<QString> NoteShareDialogState::checkedAddress(const QString &typed)
{
    // \s is any Unicode white space, not only ASCII's.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // Blanks around the address are cut before the match, so they don't fail it; one inside does,
    // as does a second @ or a last part without a dot between other characters.
    const QString trimmed = TextUnits::trimBlanks(typed);
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed;
}

void NoteShareDialogState::modelChanged()
{
    followMessage();
    emit changed();
}

// The footer's wait follows the message: a new text starts its own full
// wait (an error's 5 s, else 2.5 s) and the replaced one ends without
// clearing; the same text again keeps the wait it has.
void NoteShareDialogState::followMessage()
{
    const QString shown = message();
    // Runs on each change of the model, most of which may not touch the message; comparing the
    // text keeps those from restarting the wait.
    if (shown == m_shownMessage)
        return;
    m_shownMessage = shown;
    m_messageWait.cancel();
    // Without a clock nothing can time the message, and it stays until the model changes it.
    if (shown.isEmpty() || !m_deps.clock)
        return;
    const std::chrono::milliseconds wait = m_model->error() ? errorWait : noticeWait;
    QPointer<NoteShareDialogState> self(this);
    m_messageWait = start([self, clock = m_deps.clock, wait](CancelToken cancel) -> QCoro::Task<> {
        co_await clock->sleep(wait, cancel);
        if (!self)
            co_return;
        self->m_model->setError(std::nullopt);
        self->m_model->setNotice(std::nullopt);
    });
}

void NoteShareDialogState::appear()
{
    // The task holds the model itself and not the dialog, so loading never touches a destroyed
    // object.
    std::shared_ptr<NoteShareModel> model = m_model;
    m_load = start([model](CancelToken cancel) -> QCoro::Task<> { co_await model->load(cancel); });
}

void NoteShareDialogState::disappear()
{
    m_load.cancel();
    m_messageWait.cancel();
    m_copyWaits.clear();
    // With both questions dropped, a confirmation that comes in after the dialog went away finds
    // no id to match and does nothing.
    m_dismissed.reset();
    if (m_question) {
        m_question.reset();
        emit changed();
    }
}

void NoteShareDialogState::send()
{
    if (TextUnits::trimBlanks(m_email).isEmpty())
        return;
    // An address that fails the check is reported through the model's error, so it shows in the
    // footer with the error's wait, and no request is made.
    const std::optional<QString> checked = checkedAddress(m_email);
    if (!checked) {
        m_model->setError(QStringLiteral("Enter a valid email address"));
        return;
    }
    spawn(runInvite(m_model, *checked, this));
}

QCoro::Task<> NoteShareDialogState::runInvite(std::shared_ptr<NoteShareModel> model, QString email,
                                              QPointer<NoteShareDialogState> self)
{
    const bool shared = co_await model->invite(email);
    // The field is emptied after a successful invitation; after a failed one the text stays for
    // another try.
    if (shared && self)
        self->setEmail(QString());
}

void NoteShareDialogState::toggleLink(bool on)
{
    // Until the model is loaded, or while it works on something, a flip is ignored, since the
    // link's state isn't settled.
    if (!linkEnabled())
        return;
    // Turning on starts at once and ends by copying the new address; turning off takes access away
    // from people and so asks first.
    if (on) {
        spawn(runTurnOn(m_model, this, m_deps.clipboard));
        return;
    }
    if (!linkOn())
        return;
    std::shared_ptr<NoteShareModel> model = m_model;
    // Takes the place of a question that is already open. The serial gives it a new id, so a late
    // confirmation of the replaced one can't start this action, which captures the model alone.
    m_question = Question{++m_questionSerial, QStringLiteral("Turn off link access?"),
                          QStringLiteral("Anyone currently holding this link will lose access. People invited by "
                                         "email keep theirs."),
                          QStringLiteral("Turn off"), [model] { spawn(model->turnOff()); }};
    emit changed();
}

QCoro::Task<> NoteShareDialogState::runTurnOn(std::shared_ptr<NoteShareModel> model,
                                              QPointer<NoteShareDialogState> self, Platform::Clipboard *clipboard)
{
    const std::optional<QUrl> address = co_await model->turnOn();
    // No address means that turning on didn't succeed, and the clipboard keeps what it had.
    if (!address)
        co_return;
    if (self)
        self->copy(*address);
    else if (clipboard)
        // The dialog is gone; the copy it asked for still happens.
        clipboard->setPlainText(address->toString(QUrl::FullyEncoded));
}

void NoteShareDialogState::setAudio(bool on)
{
    if (!includeEnabled())
        return;
    spawn(m_model->setAudio(on));
}

void NoteShareDialogState::copyLink()
{
    if (const auto link = m_model->live())
        copy(m_model->address(link->token));
}

void NoteShareDialogState::copy(const QUrl &address)
{
    if (m_deps.clipboard)
        m_deps.clipboard->setPlainText(address.toString(QUrl::FullyEncoded));
    // A second copy while "Copied" still shows writes the clipboard again but has no change to
    // announce.
    if (!m_copied) {
        m_copied = true;
        emit changed();
    }
    if (!m_deps.clock)
        return;
    // Each copy has its own wait; the first to end turns the label back.
    QPointer<NoteShareDialogState> self(this);
    m_copyWaits.push_back(start([self, clock = m_deps.clock](CancelToken cancel) -> QCoro::Task<> {
        co_await clock->sleep(copiedWait, cancel);
        // With copies at 0 s and 1 s, the first wait turns the label back at 1.5 s and the second
        // finds it already off at 2.5 s.
        if (self && self->m_copied) {
            self->m_copied = false;
            emit self->changed();
        }
    }));
}

void NoteShareDialogState::askRemove(const QString &id)
{
    const auto &people = m_model->people();
    const auto it = std::find_if(people.begin(), people.end(), [&](const NoteGrant &g) { return g.id == id; });
    // The list may have changed since the row was drawn, so an id that is gone, or one already
    // being removed, asks nothing.
    if (it == people.end() || m_model->removing().contains(id))
        return;
    // Copied out of the list, because the action runs later, when the iterator may no longer be
    // valid.
    const NoteGrant grant = *it;
    std::shared_ptr<NoteShareModel> model = m_model;
    m_question = Question{++m_questionSerial, QStringLiteral("Remove ") + grant.displayName() + u'?',
                          QStringLiteral("They'll lose access to this note immediately."), QStringLiteral("Remove"),
                          [model, grant] { spawn(model->remove(grant)); }};
    emit changed();
}

void NoteShareDialogState::confirmQuestion(int id)
{
    // The open question is tried first, then the one just dismissed. If question 3 is dismissed
    // and then confirmed, it is found in m_dismissed; a second confirmation of 3 finds nothing.
    std::optional<Question> *held = m_question && m_question->id == id     ? &m_question
                                    : m_dismissed && m_dismissed->id == id ? &m_dismissed
                                                                           : nullptr;
    if (!held)
        return;
    // Moved out before the reset destroys the question that owns it, and called last, so listeners
    // see the question closed before its work begins.
    const std::function<void()> action = std::move((*held)->action);
    held->reset();
    m_dismissed.reset();
    emit changed();
    if (action)
        action();
}

void NoteShareDialogState::dismissQuestion()
{
    if (!m_question)
        return;
    m_dismissed = std::move(m_question);
    // Moving from an optional leaves it holding a value, so without this reset asking() would
    // still be true.
    m_question.reset();
    emit changed();
}

} // namespace Velto

#include "moc_NoteShareDialogState.cpp"
