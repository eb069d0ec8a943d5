/*
 * Converts HTTP methods to and from their wire text and encodes ids as single path segments.
 */
#include "Backend/Endpoint.h"

#include <QtCore/QUrl>

#include <stdexcept>

namespace Velto {

QByteArray rawValue(HTTPMethod method)
{
    switch (method) {
    case HTTPMethod::Get: return "GET";
    case HTTPMethod::Post: return "POST";
    case HTTPMethod::Put: return "PUT";
    case HTTPMethod::Patch: return "PATCH";
    case HTTPMethod::Delete: return "DELETE";
    }
    return "GET";
}

std::optional<HTTPMethod> httpMethod(const QByteArray &raw)
{
    // Compared exactly, so "get" gives nullopt.
    for (HTTPMethod m : {HTTPMethod::Get, HTTPMethod::Post, HTTPMethod::Put, HTTPMethod::Patch, HTTPMethod::Delete})
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

QString pathSegment(const QString &id)
{
    // Encoding leaves dots alone, so "." and ".." would survive it and could be resolved as steps
    // in the path; "a/b" becomes "a%2Fb".
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("not a path segment");
    // Only the unreserved characters stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace Velto
