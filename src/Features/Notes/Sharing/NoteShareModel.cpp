/*
 * Runs the requests behind one note's sharing and keeps their results as fields that a view reads
 * after each changed() signal. Link operations send one request and then call load(), so the lists
 * come from the service and not from a local guess; invite() re-reads the people alone, and
 * remove() edits the held list. Each coroutine raises its flag before its first await, stores an
 * exception until the try block has ended, then sets the error and lowers the flag. Because awaits
 * let other calls run in between, fields are read again after an await where the newest value
 * matters.
 */
#include "Features/Notes/Sharing/NoteShareModel.h"

#include "Backend/Endpoints.h"
#include "Platform/Clock.h"

namespace Velto {

namespace {

// Coroutines build no string literals of their own (see the architecture
// notes): their sentences come from here.
QString sentence(const char *text)
{
    return QString::fromUtf8(text);
}

// One list of the load: any failure is no answer for that list (a bad
// note id included, which throws before anything is sent).
template <typename T>
QCoro::Task<std::optional<T>> fetch(APIClient api, Endpoint<T> (*make)(const QString &), QString note,
                                    CancelToken cancel)
{
    try {
        Endpoint<T> endpoint = make(note);
        // Parameters are taken by value so the coroutine's frame owns them while the request is
        // suspended. Whatever the exception, the caller gets an empty optional and cannot tell the
        // causes apart.
        co_return co_await api.send(std::move(endpoint), cancel);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Assigns and says whether anything changed.
template <typename T>
bool assign(T &field, T value)
{
    // Equal values return early, which is what keeps the setters silent: setting the same sentence
    // twice emits changed() once.
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

std::shared_ptr<NoteShareModel> NoteShareModel::create(QString noteId, APIClient api, QUrl webBase,
                                                       Platform::Clock *clock)
{
    // The constructor is private, out of reach of std::make_shared, so the object is made with
    // new. Shared ownership from the start is required: every coroutine here calls
    // shared_from_this(), which throws on an object no shared_ptr owns.
    return std::shared_ptr<NoteShareModel>(
        new NoteShareModel(std::move(noteId), std::move(api), std::move(webBase), clock));
}

NoteShareModel::NoteShareModel(QString noteId, APIClient api, QUrl webBase, Platform::Clock *clock)
    : m_noteId(std::move(noteId)), m_api(std::move(api)), m_webBase(std::move(webBase)), m_clock(clock)
{
}

NoteShareModel::~NoteShareModel() = default;

QString NoteShareModel::loadFailedSentence()
{
    return QStringLiteral("Could not load who this note is shared with. Check your connection.");
}

std::optional<ShareLink> NoteShareModel::live() const
{
    // The time is read once, so all links are judged against the same moment. A null clock falls
    // back to the system's UTC time.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    for (const ShareLink &link : m_links)
        if (link.live(now))
            return link;
    return std::nullopt;
}

bool NoteShareModel::audioOn() const
{
    // A live link outranks the staged choice, and one that doesn't state its audio setting counts
    // as off.
    if (const auto link = live())
        return link->includeAudio.value_or(false);
    return m_stagedAudio;
}

QUrl NoteShareModel::address(const QString &token) const
{
    // An empty token would name no link, and "." or ".." would be dot segments, which URL
    // resolution removes or uses to climb a level.
    if (token.isEmpty() || token == u"." || token == u"..")
        return QUrl();
    QUrl url = m_webBase;
    // The base path is taken in encoded form and joined to an encoded segment, so the whole string
    // is already percent-encoded; strict mode takes it as such. With base path "/app" and token
    // "abc" the path becomes "/app/share/abc".
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral("/share/") + pathSegment(token), QUrl::StrictMode);
    return url;
}

void NoteShareModel::setNotice(std::optional<QString> notice)
{
    if (assign(m_notice, std::move(notice)))
        emit changed();
}

void NoteShareModel::setError(std::optional<QString> error)
{
    if (assign(m_error, std::move(error)))
        emit changed();
}

void NoteShareModel::setLinks(QList<ShareLink> links)
{
    if (assign(m_links, std::move(links)))
        emit changed();
}

void NoteShareModel::setPeople(QList<NoteGrant> people)
{
    if (assign(m_people, std::move(people)))
        emit changed();
}

void NoteShareModel::setLoaded(bool on)
{
    if (assign(m_loaded, std::move(on)))
        emit changed();
}

void NoteShareModel::setWorking(bool on)
{
    if (assign(m_working, std::move(on)))
        emit changed();
}

void NoteShareModel::setSending(bool on)
{
    if (assign(m_sending, std::move(on)))
        emit changed();
}

void NoteShareModel::fail(const std::exception_ptr &error, const QString &fallback)
{
    setError(words(error, fallback));
}

QCoro::Task<> NoteShareModel::load(CancelToken cancel)
{
    // Keeps the model alive across the awaits, even if its last outside owner lets go meanwhile.
    const auto self = shared_from_this();
    // Both requests are on their way before either answer is awaited.
    QCoro::Task<std::optional<ShareLinks>> linksTask =
        fetch<ShareLinks>(m_api, &Endpoints::noteShares<ShareLinks>, m_noteId, cancel);
    QCoro::Task<std::optional<NoteGrants>> peopleTask =
        fetch<NoteGrants>(m_api, &Endpoints::noteGrants<NoteGrants>, m_noteId, cancel);
    const std::optional<ShareLinks> links = co_await std::move(linksTask);
    const std::optional<NoteGrants> people = co_await std::move(peopleTask);
    // fetch() swallows exceptions, so cancellation has to be checked here. Throwing before the
    // first setter means a cancelled load changes no field, m_loaded included.
    cancel.throwIfCancelled();
    if (links)
        setLinks(links->items);
    if (people)
        setPeople(people->items);
    // Tested before m_loaded is raised below. The flag goes up even when both requests failed, so
    // a second load that fails the same way leaves the error untouched.
    if (!links && !people && !m_loaded)
        setError(loadFailedSentence());
    setLoaded(true);
}

QCoro::Task<std::optional<QUrl>> NoteShareModel::turnOn()
{
    const auto self = shared_from_this();
    if (m_working)
        co_return std::nullopt;
    // No await lies between the test and this line, so two calls on the main thread cannot both
    // get past the guard.
    setWorking(true);
    std::optional<QUrl> result;
    std::exception_ptr failure;
    try {
        Endpoint<MintedShare> endpoint = Endpoints::shareNote<MintedShare>(m_noteId, m_stagedAudio);
        const MintedShare minted = co_await m_api.send(std::move(endpoint));
        // Reloading before the address is returned means the new link is normally in m_links when
        // the caller gets it. A failed reload doesn't undo the result, since fetch() absorbs it.
        co_await load();
        const QUrl url = address(minted.token);
        if (url.isValid())
            result = url;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        fail(failure, sentence("Couldn't create link"));
    setWorking(false);
    co_return result;
}

QCoro::Task<> NoteShareModel::turnOff()
{
    const auto self = shared_from_this();
    // live() returns a copy, so the token stays valid although load() replaces m_links later.
    const std::optional<ShareLink> link = live();
    if (!link || m_working)
        co_return;
    setWorking(true);
    std::exception_ptr failure;
    try {
        Endpoint<Empty> endpoint = Endpoints::revokeShare(link->token);
        co_await m_api.send(std::move(endpoint));
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        fail(failure, sentence("Couldn't revoke link"));
    setWorking(false);
}

QCoro::Task<> NoteShareModel::setAudio(bool on)
{
    const auto self = shared_from_this();
    // Staging needs no request, so it comes before the m_working test and works even while a link
    // is being made. A turnOn() already running has passed its value on and isn't affected.
    if (!live()) {
        if (m_stagedAudio != on) {
            m_stagedAudio = on;
            emit changed();
        }
        co_return;
    }
    if (m_working)
        co_return;
    setWorking(true);
    std::exception_ptr failure;
    try {
        // Uses the same request as turnOn(), now with the new audio value. The answer is ignored
        // because load() brings the link's state.
        Endpoint<MintedShare> endpoint = Endpoints::shareNote<MintedShare>(m_noteId, on);
        co_await m_api.send(std::move(endpoint));
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        fail(failure, sentence("Couldn't change the link"));
    setWorking(false);
}

QCoro::Task<bool> NoteShareModel::invite(QString email)
{
    const auto self = shared_from_this();
    if (m_sending)
        co_return false;
    setSending(true);
    std::exception_ptr failure;
    try {
        Endpoint<CreatedGrant> endpoint = Endpoints::grantNote<CreatedGrant>(m_noteId, email);
        // The notice is set as soon as the grant succeeds, before the list is read again. An
        // answer that doesn't say whether the grant is new is treated as new.
        const CreatedGrant created = co_await m_api.send(std::move(endpoint));
        // The address the service stored, which may differ from the typed one.
        setNotice(created.isNew.value_or(true) ? sentence("Shared with ") + created.email
                                               : created.email + sentence(" already has access"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        fail(failure, sentence("Couldn't share this note"));
        setSending(false);
        co_return false;
    }
    // The people again; a failure here keeps the list and says nothing.
    const std::optional<NoteGrants> people =
        co_await fetch<NoteGrants>(m_api, &Endpoints::noteGrants<NoteGrants>, m_noteId, {});
    if (people)
        setPeople(people->items);
    // Sending stays on through the second request, so another invitation can't start until the
    // list has been refreshed.
    setSending(false);
    co_return true;
}

QCoro::Task<> NoteShareModel::remove(NoteGrant grant)
{
    const auto self = shared_from_this();
    // m_removing has no setter of its own, so changed() is emitted by hand here and at the end.
    // Keeping ids in a set lets removals of different people run side by side.
    m_removing.insert(grant.id);
    emit changed();
    std::exception_ptr failure;
    try {
        Endpoint<Empty> endpoint = Endpoints::revokeGrant(m_noteId, grant.id);
        co_await m_api.send(std::move(endpoint));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        fail(failure, sentence("Couldn't remove access"));
    } else {
        // Copied after the await, so changes another operation made to the list meanwhile are
        // kept. If the id is already gone, nothing is removed and setPeople() stays silent.
        QList<NoteGrant> kept = m_people;
        kept.removeIf([&](const NoteGrant &g) { return g.id == grant.id; });
        setPeople(std::move(kept));
        setNotice(sentence("Access removed"));
    }
    m_removing.remove(grant.id);
    emit changed();
}

} // namespace Velto

#include "moc_NoteShareModel.cpp"
