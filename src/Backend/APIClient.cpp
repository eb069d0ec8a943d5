/*
 * Turns an endpoint into an HTTP request, sends it and maps failing statuses to APIError. A plain
 * call runs through makeRequest(), the transport and check() before its body is returned. A
 * streamed one starts produce() as a task of its own, which builds its request the same way, then
 * parses the body into a queue that next() empties. The two sides share one State: one wakeup
 * tells the reader of events or the end, the other tells the producer of room. State has no lock,
 * so the two sides must not run at the same time.
 */
#include "Backend/APIClient.h"

#include "Backend/APIWarmth.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Keychain/Keychain.h"

#include "Platform/Http/Wakeup.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <deque>

namespace Velto {

namespace {

// Characters a query item may hold as they are; "&", "=", "+" and "#" are
// encoded so a value always reads back as given ("C++" stays "C++").
constexpr const char *kQuerySafe = "!$'()*,;:@/?";
// A path keeps its slashes and the characters a segment may hold.
constexpr const char *kPathSafe = "/!$&'()*+,;=:@";

constexpr qsizetype kErrorBodyLimit = 4096;
// The longest server message shown as it is; a longer one is cut there.
constexpr qsizetype kMaxMessageLength = 300;
// Events read ahead of the reader; the socket is not read while that many
// wait. Bytes go to the line reader in slices, so one fast chunk can add at
// most a slice's worth of events past the cap.
constexpr size_t kMaxQueuedEvents = 256;
constexpr qsizetype kFeedSlice = 4096;

// A message cut to the limit, never inside a surrogate pair.
QString clipped(QString message)
{
    if (message.size() <= kMaxMessageLength)
        return message;
    qsizetype end = kMaxMessageLength;
    // If unit 299 is a high surrogate, its low half sits at 300 and would be cut off, so the text
    // then ends at 299 units before the ellipsis.
    if (message.at(end - 1).isHighSurrogate())
        --end;
    message.truncate(end);
    return message + QChar(0x2026);
}

QByteArray encodedQuery(const QList<QueryItem> &items)
{
    QByteArray out;
    for (const QueryItem &item : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(item.name, kQuerySafe);
        // A present but empty value gives "name=", an absent one the bare name; ("a", "1&2")
        // followed by a bare "b" becomes "a=1%262&b".
        if (item.value)
            out += '=' + QUrl::toPercentEncoding(*item.value, kQuerySafe);
    }
    return out;
}

} // namespace

// The keychain is held as a plain pointer, so it must outlive this client and its copies; null
// means requests go out without an Authorization header.
APIClient::APIClient(Backend::BaseUrls urls, Platform::HttpTransport *transport, Platform::Keychain *keychain)
    : m_urls(std::move(urls)), m_transport(transport), m_token([keychain]() -> QCoro::Task<std::optional<QString>> {
          if (!keychain)
              co_return std::nullopt;
          co_return co_await keychain->readToken();
      })
{
}

APIClient::APIClient(Backend::BaseUrls urls, Platform::HttpTransport *transport, TokenSource token)
    : m_urls(std::move(urls)), m_transport(transport), m_token(std::move(token))
{
}

APIClient APIClient::withToken(std::optional<QString> token) const
{
    return APIClient(m_urls, m_transport, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
}

QUrl APIClient::url(const EndpointBase &endpoint) const
{
    QByteArray text = m_urls.of(endpoint.host).toEncoded();
    // An encoded path must not be encoded twice: "%" is not in kPathSafe, so "a%2Fb" would become
    // "a%252Fb".
    text += endpoint.pathEncoded ? endpoint.path.toLatin1() : QUrl::toPercentEncoding(endpoint.path, kPathSafe);
    if (!endpoint.query.isEmpty())
        text += '?' + encodedQuery(endpoint.query);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QCoro::Task<Platform::HttpRequest> APIClient::makeRequest(EndpointBase endpoint, QByteArray accept,
                                                          CancelToken cancel) const
{
    Platform::HttpRequest request;
    request.method = rawValue(endpoint.method);
    request.url = url(endpoint);
    request.timeout = std::chrono::seconds(60);
    request.headers.append(qMakePair(QByteArray("Accept"), accept));
    if (endpoint.sendsToken && m_token) {
        // The token source may keep captures inside m_token, as the lambdas above do, so this
        // client must live until the await ends.
        const std::optional<QString> token = co_await m_token();
        cancel.throwIfCancelled();
        if (token)
            request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    }
    if (endpoint.body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = endpoint.body->toJson();
    }
    co_return request;
}

std::optional<QString> APIClient::errorCode(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    for (const char *key : {"detail", "error", "message"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A bare "Not Found" counts as no message and the search goes on to the next key, so a 404
        // with only {"detail":"Not Found"} becomes notDeployed in check().
        if (value.isString() && value.toString() != u"Not Found")
            return clipped(value.toString());
        if (value.isObject()) {
            const QJsonValue inner = value.toObject().value(QLatin1String("message"));
            if (inner.isString())
                return clipped(inner.toString());
        }
    }
    return std::nullopt;
}

void APIClient::check(int status, const QByteArray &body, const QString &path)
{
    if (status >= 200 && status <= 299)
        return;
    if (status == 401)
        throw APIError::unauthorized();
    std::optional<QString> message = errorCode(body);
    if (status == 404 && !message)
        throw APIError::notDeployed(path);
    throw APIError::server(status, std::move(message));
}

QCoro::Task<QByteArray> APIClient::sendRaw(EndpointBase endpoint, CancelToken cancel) const
{
    Platform::HttpRequest request = co_await makeRequest(endpoint, "application/json", cancel);
    if (endpoint.host == Backend::Host::Api)
        APIWarmth::stamp(); // before it goes out, whatever comes back
    if (!m_transport)
        throw APIError::transport(QStringLiteral("no HTTP transport"));
    Platform::HttpResponse response;
    try {
        response = co_await m_transport->send(std::move(request), cancel);
    } catch (const Platform::TransportError &e) {
        throw APIError::transport(e.description());
    }
    check(response.status, response.body, endpoint.path);
    co_return response.body;
}

// ---- event streams ----

/// Shared by the producing task and the reader.
struct ServerEventStream::State {
    Platform::Wakeup reader;
    /// The producer waiting for room in the queue.
    Platform::Wakeup room;
    std::deque<ServerEvent> events;
    bool ended = false;
    std::exception_ptr failure;

    void deliver(const QList<ServerEvent> &batch)
    {
        if (batch.isEmpty())
            return;
        events.insert(events.end(), batch.cbegin(), batch.cend());
        reader.wake();
    }
    void end(std::exception_ptr error = {})
    {
        ended = true;
        failure = std::move(error);
        reader.wake();
    }
};

namespace {

// Waits while the queue is full; the reader taking an event wakes it.
QCoro::Task<> waitForRoom(ServerEventStream::State *state, CancelToken cancel)
{
    // A wake may also come from cancellation, so each pass tests the queue and the token again.
    // Without the hook a cancelled producer would keep waiting on a full queue that nobody
    // empties.
    while (state->events.size() >= kMaxQueuedEvents) {
        cancel.throwIfCancelled();
        CancelHookScope hook(cancel, [state] { state->room.wake(); });
        co_await state->room.wait();
    }
    cancel.throwIfCancelled();
}

// Takes its arguments by value because they must live in the coroutine frame, beyond the call that
// started it. Failures derived from std::exception do not leave it: they are stored in the state
// for next() to throw, except Cancelled, which ends the stream without a failure.
QCoro::Task<> produce(APIClient client, EndpointBase endpoint, std::shared_ptr<ServerEventStream::State> state,
                      CancelToken cancel)
{
    try {
        Platform::HttpRequest request = co_await client.makeRequest(endpoint, "text/event-stream", cancel);
        if (endpoint.host == Backend::Host::Api)
            APIWarmth::stamp();
        std::unique_ptr<Platform::HttpStream> stream;
        if (!client.transport())
            throw APIError::transport(QStringLiteral("no HTTP transport"));
        try {
            stream = co_await client.transport()->openStream(std::move(request), cancel);
        } catch (const Platform::TransportError &e) {
            throw APIError::transport(e.description());
        }
        const int status = stream->status();
        if (status != 0 && (status < 200 || status > 299)) {
            // Only the head of a failed answer is read.
            QByteArray head;
            while (head.size() < kErrorBodyLimit) {
                const std::optional<QByteArray> chunk = co_await stream->read(cancel);
                if (!chunk)
                    break;
                head += *chunk;
            }
            // The last chunk may overshoot: two of 3000 bytes make 6000, cut to 4096. check()
            // throws for each status that gets here, so the code below does not run for a failed
            // answer.
            APIClient::check(status, head.left(kErrorBodyLimit), endpoint.path);
        }
        EventLineReader reader;
        const auto tooLarge = [] {
            return APIError::decoding(QStringLiteral("an event is larger than %1 bytes").arg(kMaxEventBytes));
        };
        for (;;) {
            // A full queue stops the reading here too, so the socket's buffer
            // fills and the server waits for the reader.
            co_await waitForRoom(state.get(), cancel);
            const std::optional<QByteArray> chunk = co_await stream->read(cancel);
            if (!chunk)
                break;
            // A chunk of 10000 bytes goes in as 4096, 4096 and 1808, with a wait for room before
            // each slice.
            for (qsizetype at = 0; at < chunk->size(); at += kFeedSlice) {
                co_await waitForRoom(state.get(), cancel);
                // Delivered before the overflow test, so the events this call returned still reach
                // the reader ahead of the error.
                state->deliver(reader.feed(chunk->mid(at, kFeedSlice)));
                if (reader.overflowed())
                    throw tooLarge();
            }
        }
        // Must come before end(): a reader that finds the queue empty and the stream ended gets
        // nullopt and stops.
        state->deliver(reader.finish());
        state->end();
    } catch (const Cancelled &) {
        // The reader went away; nobody is left to tell.
        state->end();
    } catch (const APIError &) {
        // This clause has to precede the std::exception one, which APIError also matches and which
        // would turn a server or decoding error into a transport one.
        state->end(std::current_exception());
    } catch (const Platform::TransportError &e) {
        state->end(std::make_exception_ptr(APIError::transport(e.description())));
    } catch (const std::exception &e) {
        state->end(std::make_exception_ptr(APIError::transport(QString::fromUtf8(e.what()))));
    }
}

} // namespace

std::unique_ptr<ServerEventStream> APIClient::stream(const Endpoint<EventStream> &endpoint) const
{
    std::unique_ptr<ServerEventStream> stream(new ServerEventStream);
    stream->m_state = std::make_shared<ServerEventStream::State>();
    // The lambda is not a coroutine itself; it copies its captures into produce()'s parameters, so
    // the task does not depend on this client afterwards. The shared state stays valid even when
    // the stream object goes first.
    stream->m_producer = Velto::start([client = *this, endpoint = EndpointBase(endpoint), state = stream->m_state](
                                          CancelToken cancel) { return produce(client, endpoint, state, cancel); });
    return stream;
}

ServerEventStream::~ServerEventStream() = default;

qsizetype ServerEventStream::queuedEvents() const
{
    return qsizetype(m_state->events.size());
}

QCoro::Task<std::optional<ServerEvent>> ServerEventStream::next(CancelToken cancel)
{
    // A share of its own keeps the state, and the raw pointer used below, valid while this
    // coroutine waits.
    std::shared_ptr<State> state = m_state;
    for (;;) {
        cancel.throwIfCancelled();
        if (!state->events.empty()) {
            ServerEvent event = std::move(state->events.front());
            state->events.pop_front();
            // Woken after the pop, so a producer stopped at 256 finds 255 and goes on.
            state->room.wake();
            co_return event;
        }
        if (state->ended) {
            // The failure is kept, so each later call throws it again.
            if (state->failure)
                std::rethrow_exception(state->failure);
            co_return std::nullopt;
        }
        State *raw = state.get();
        CancelHookScope hook(cancel, [raw] { raw->reader.wake(); });
        co_await raw->reader.wait();
    }
}

} // namespace Velto
