#pragma once

#include "Backend/APIError.h"
#include "Backend/Backend.h"
#include "Backend/Endpoint.h"
#include "Backend/EventParser.h"
#include "Core/Async/Cancellation.h"
#include "Core/Async/Tasks.h"
#include "Core/Json/JsonDecode.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <type_traits>

namespace Velto::Platform {
class HttpTransport;
class Keychain;
struct HttpRequest;
} // namespace Velto::Platform

namespace Velto {

class ServerEventStream;

/// The only road to the service's HTTP API. A plain value: copies are
/// interchangeable, and it holds no state but where to read the token from.
/// The token is read afresh for every request, so signing in or out takes
/// effect on every client at once.
class APIClient {
public:
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    APIClient() = default;
    /// Sends to `urls`; reads the session token from `keychain` for every request.
    APIClient(Backend::BaseUrls urls, Platform::HttpTransport *transport, Platform::Keychain *keychain);
    APIClient(Backend::BaseUrls urls, Platform::HttpTransport *transport, TokenSource token);

    /// The same client with a fixed token (sign-out sends the token it took).
    APIClient withToken(std::optional<QString> token) const;

    /// Sends `endpoint` and decodes its answer. Throws APIError, or Cancelled
    /// when `cancel` was cancelled: a cancelled call is no answer, never a
    /// transport failure.
    template <typename Response>
    QCoro::Task<Response> send(Endpoint<Response> endpoint, CancelToken cancel = {}) const
    {
        const QByteArray body = co_await sendRaw(endpoint, cancel);
        if constexpr (std::is_same_v<Response, Empty>) {
            co_return Empty{};
        } else {
            co_return decodeAnswer<Response>(body);
        }
    }

    /// Opens an event stream at once; the request starts without waiting for
    /// the reader. Dropping the stream cancels the request.
    std::unique_ptr<ServerEventStream> stream(const Endpoint<EventStream> &endpoint) const;

    /// The request as it goes out (URL, headers, body). Throws Cancelled.
    QCoro::Task<Platform::HttpRequest> makeRequest(EndpointBase endpoint, QByteArray accept,
                                                   CancelToken cancel = {}) const;
    /// Maps an answer's status to an APIError; returns on 2xx.
    static void check(int status, const QByteArray &body, const QString &path);
    /// The server's own message in an error body, if it sends one; past
    /// 300 characters it is cut there and ends with an ellipsis.
    static std::optional<QString> errorCode(const QByteArray &body);
    /// The full URL of an endpoint.
    QUrl url(const EndpointBase &endpoint) const;

    /// Where this client sends: the service's API and web app.
    const Backend::BaseUrls &baseUrls() const { return m_urls; }
    Platform::HttpTransport *transport() const { return m_transport; }

private:
    QCoro::Task<QByteArray> sendRaw(EndpointBase endpoint, CancelToken cancel) const;

    template <typename Response>
    static Response decodeAnswer(const QByteArray &body)
    {
        try {
            return Json::decode<Response>(body);
        } catch (const Json::DecodingError &e) {
            throw APIError::decoding(e.path() + QStringLiteral(": ") + e.reason());
        }
    }

    Backend::BaseUrls m_urls;
    Platform::HttpTransport *m_transport = nullptr;
    TokenSource m_token;
};

/// The events of one streamed answer, kept until read. next() gives them in
/// order, then nullopt when the server closed the answer; a failure is
/// thrown (as APIError) after the events that came before it.
class ServerEventStream {
public:
    ~ServerEventStream();
    ServerEventStream(const ServerEventStream &) = delete;
    ServerEventStream &operator=(const ServerEventStream &) = delete;

    /// The next event; nullopt at the end. Throws APIError when the stream
    /// failed, Cancelled when `cancel` was cancelled.
    QCoro::Task<std::optional<ServerEvent>> next(CancelToken cancel = {});
    /// Events read from the socket and not yet taken. Reading stops while
    /// 256 wait (a slice of 4 KiB of the body may add its events past that).
    qsizetype queuedEvents() const;

    struct State;

private:
    friend class APIClient;
    ServerEventStream() = default;
    std::shared_ptr<State> m_state;
    TaskHandle m_producer;
};

} // namespace Velto
