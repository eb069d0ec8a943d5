/*
 * Builds the failures of the API client and turns exceptions into text for people. Each factory
 * fills in the fields of its kind and then calls finish(), which stores the description as what().
 * The words() overloads pick a sentence to show by kind, while the sentence() overloads give
 * what() as it is; both also accept an exception_ptr, which they rethrow to learn its type.
 */
#include "Backend/APIError.h"

namespace Velto {

APIError APIError::notDeployed(const QString &path)
{
    APIError e(Kind::NotDeployed);
    e.m_path = path;
    e.m_status = 404;
    e.finish();
    return e;
}

APIError APIError::server(int status, std::optional<QString> message)
{
    APIError e(Kind::Server);
    e.m_status = status;
    e.m_message = std::move(message);
    e.finish();
    return e;
}

APIError APIError::transport(const QString &underlying)
{
    APIError e(Kind::Transport);
    e.m_underlying = underlying;
    e.finish();
    return e;
}

APIError APIError::decoding(const QString &underlying)
{
    APIError e(Kind::Decoding);
    e.m_underlying = underlying;
    e.finish();
    return e;
}

APIError APIError::unauthorized()
{
    APIError e(Kind::Unauthorized);
    e.m_status = 401;
    e.finish();
    return e;
}

// what() is noexcept and returns a pointer, so its text is stored here beforehand. This has to run
// after the fields are set: for a server error description() reads m_message.
void APIError::finish()
{
    m_what = description().toStdString();
}

QString APIError::description() const
{
    switch (m_kind) {
    case Kind::NotDeployed: return QStringLiteral("This needs a newer Velto server. Try again after the next update.");
    case Kind::Server: return m_message ? *m_message : QStringLiteral("Velto had a problem. Try again.");
    case Kind::Transport: return QStringLiteral("Can't reach Velto. Check your connection.");
    case Kind::Decoding: return QStringLiteral("Velto sent something this version can't read.");
    case Kind::Unauthorized: return QStringLiteral("Your session has ended. Sign in again.");
    }
    return {};
}

QString words(const std::exception &error, const QString &fallback, const QHash<QString, QString> &codes)
{
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api)
        return fallback;
    switch (api->kind()) {
    case APIError::Kind::Decoding: return fallback;
    case APIError::Kind::Server: {
        const auto message = api->message();
        if (!message)
            return fallback;
        // Looked up by the whole message, before the test for a space, so a caller can replace
        // full sentences as well as codes. A bare "quota_full" missing from the table ends as the
        // fallback.
        if (auto it = codes.constFind(*message); it != codes.constEnd())
            return *it;
        // A sentence written for people has a space; a bare code has none.
        return message->contains(u' ') ? *message : fallback;
    }
    case APIError::Kind::NotDeployed:
    case APIError::Kind::Transport:
    case APIError::Kind::Unauthorized: return api->description();
    }
    return fallback;
}

QString words(const std::exception_ptr &error, const QString &fallback, const QHash<QString, QString> &codes)
{
    try {
        // A null pointer must not be rethrown; it falls through to the fallback, as does an
        // exception not derived from std::exception.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return words(e, fallback, codes);
    } catch (...) {
    }
    return fallback;
}

QString sentence(const std::exception &error)
{
    // An APIError's what() is its description.
    return QString::fromUtf8(error.what());
}

QString sentence(const std::exception_ptr &error, const QString &unknown)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return sentence(e);
    } catch (...) {
    }
    return unknown;
}

std::optional<int> httpStatus(const std::exception &error)
{
    const auto *api = dynamic_cast<const APIError *>(&error);
    // Unauthorized and NotDeployed carry 401 and 404 in status(), yet give nullopt here.
    if (api && api->kind() == APIError::Kind::Server)
        return api->status();
    return std::nullopt;
}

} // namespace Velto
