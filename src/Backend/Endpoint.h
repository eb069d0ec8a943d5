#pragma once

#include "Backend/Backend.h"
#include "Core/Json/JsonEncode.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

enum class HTTPMethod { Get, Post, Put, Patch, Delete };

/// "GET", "POST", "PUT", "PATCH", "DELETE".
QByteArray rawValue(HTTPMethod method);
/// The method of one of those five texts; nullopt for any other.
std::optional<HTTPMethod> httpMethod(const QByteArray &raw);

/// One query item; an item without a value is written as its bare name.
struct QueryItem {
    QString name;
    std::optional<QString> value;
    bool operator==(const QueryItem &) const = default;
};

/// The answer of an endpoint whose body is ignored (any body will do).
struct Empty {};
/// The answer type of streamed endpoints; read with APIClient::stream.
struct EventStream {};

/// One request of the service's API, whatever it answers.
struct EndpointBase {
    HTTPMethod method = HTTPMethod::Get;
    QString path; ///< below the host's base URL, beginning with "/", no query
    Backend::Host host = Backend::Host::Api;
    QList<QueryItem> query;
    std::optional<Json::OrderedObject> body; ///< absent: no body at all
    bool sendsToken = true;
    /// The path is already percent-encoded (it holds ids made with
    /// pathSegment()); the client sends it as it is.
    bool pathEncoded = false;
};

/// `id` percent-encoded as exactly one path segment ("/", "?", "#" and "%"
/// included). Throws std::invalid_argument for "", "." and "..", which
/// would name another resource.
QString pathSegment(const QString &id);

/// An endpoint whose answer decodes as `Response`.
template <typename Response>
struct Endpoint : EndpointBase {
    Endpoint() = default;
    Endpoint(HTTPMethod method_, QString path_, Backend::Host host_, QList<QueryItem> query_,
             std::optional<Json::OrderedObject> body_, bool sendsToken_)
        : EndpointBase{method_, std::move(path_), host_, std::move(query_), std::move(body_), sendsToken_}
    {
    }
    explicit Endpoint(EndpointBase base) : EndpointBase(std::move(base)) {}
};

} // namespace Velto
