#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <exception>
#include <optional>
#include <string>

namespace Velto {

/// The one failure of the API client. Its description is the sentence users
/// see for it.
class APIError : public std::exception {
public:
    enum class Kind { NotDeployed, Server, Transport, Decoding, Unauthorized };

    /// 404 without a message of the server's own: the endpoint is not there yet.
    static APIError notDeployed(const QString &path);
    /// Any other failing status (0 for an answer that is not HTTP).
    static APIError server(int status, std::optional<QString> message);
    /// No answer: no connection, a time-out, a connection cut mid-answer.
    static APIError transport(const QString &underlying);
    /// A 2xx answer that does not read as the expected record.
    static APIError decoding(const QString &underlying);
    static APIError unauthorized();

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    int status() const { return m_status; }
    std::optional<QString> message() const { return m_message; }
    /// What failed underneath (transport and decoding), for logs.
    QString underlying() const { return m_underlying; }

    /// The sentence of the case.
    QString description() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    APIError(Kind kind) : m_kind(kind) {}
    void finish();

    Kind m_kind;
    QString m_path;
    int m_status = 0;
    std::optional<QString> m_message;
    QString m_underlying;
    std::string m_what;
};

/// The one sentence to show for a failure: the case's own sentence for
/// transport, unauthorized and not deployed; for a server message, the
/// caller's sentence for that code, else the message itself when it is a
/// sentence (holds a space), else `fallback`; `fallback` for anything else.
QString words(const std::exception &error, const QString &fallback, const QHash<QString, QString> &codes = {});
QString words(const std::exception_ptr &error, const QString &fallback, const QHash<QString, QString> &codes = {});

/// What a failure says, for logs and "Could not ..." lines: an APIError's
/// description, any other exception's what(), `unknown` for anything else.
QString sentence(const std::exception_ptr &error, const QString &unknown = QStringLiteral("Something went wrong."));
QString sentence(const std::exception &error);

/// The status of a server error; nullopt for every other failure.
std::optional<int> httpStatus(const std::exception &error);

} // namespace Velto
