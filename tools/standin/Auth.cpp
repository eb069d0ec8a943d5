/*
 * Plays the web sign-in and account routes for a local server. The sign-in page mints a one-time
 * code bound to a position in the user list, the exchange route spends that code for a random
 * token, and later requests are matched to their user by hashing the bearer token and looking the
 * digest up. The handlers share one AuthState through captured pointers, so what one route changes
 * the next one sees, and the caller holds the same object as Accounts. Codes and tokens store list
 * positions rather than ids, so the user list must keep its order while they live.
 */
#include "Auth.h"

#include "StandinServer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <memory>

namespace Velto::Standin {

namespace {

// Declared ahead because AuthState calls it inside the class body, before its definition further
// down.
std::optional<QString> bearer(const RecordedRequest &request);

/// A token as the stand-in keeps it: only its SHA-256, in lower-case hex,
/// which is all a presented token is checked against.
QString digestOf(const QString &token)
{
    // toHex() writes lower-case digits, the form isDigest() demands, so digests made here and
    // digests handed to admitDigest() meet as equal keys.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isDigest(const QString &text)
{
    // SHA-256 gives 32 bytes, hence 64 hex digits; upper-case digits are refused, since they could
    // not match a key made by digestOf().
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

// The state behind all the sign-in and onboarding routes. installAuth() fills `users` once, and
// the two hashes point into it by index.
struct AuthState final : Accounts {
    QList<QJsonObject> users;
    /// Live one-time codes, and the digests of minted tokens, each with its
    /// user's index.
    QHash<QString, qsizetype> codes;
    QHash<QString, qsizetype> tokens;

    // A linear search in which the first match wins, so of two users with the same id the later
    // one cannot be reached by id.
    std::optional<qsizetype> indexOf(const QString &id) const
    {
        for (qsizetype i = 0; i < users.size(); ++i)
            if (users.at(i).value(QStringLiteral("id")).toString() == id)
                return i;
        return std::nullopt;
    }

    // Gives a copy of the account as it stands now, so an onboarding change shows in the next call
    // but not in a copy already taken.
    std::optional<QJsonObject> userFor(const RecordedRequest &request) const override
    {
        const auto index = userIndexFor(request);
        return index ? std::optional(users.at(*index)) : std::nullopt;
    }

    // Gives the position rather than the user, so that installOnboarding() can edit the account in
    // place.
    std::optional<qsizetype> userIndexFor(const RecordedRequest &request) const
    {
        const auto token = bearer(request);
        if (!token)
            return std::nullopt;
        const auto found = tokens.constFind(digestOf(*token));
        // An index past the end of the list counts as an unknown token, which keeps the users.at()
        // in userFor() within bounds.
        if (found == tokens.cend() || *found >= users.size())
            return std::nullopt;
        return *found;
    }

    bool admit(const QString &token, const QString &userId) override
    {
        // The empty text has a well-formed digest too, so it has to be turned away before hashing;
        // admitDigest() could not tell it apart.
        return !token.isEmpty() && admitDigest(digestOf(token), userId);
    }

    bool admitDigest(const QString &digest, const QString &userId) override
    {
        // An empty id means the first account. With no users at all it goes to indexOf() instead,
        // which finds nothing, so index 0 is not handed out for an empty list.
        const std::optional<qsizetype> user = userId.isEmpty() && !users.isEmpty() ? 0 : indexOf(userId);
        if (!user || !isDigest(digest))
            return false;
        // Admitting a digest again replaces its entry, so the token moves to the newly named
        // account. Unlike exchange and sign-out, this does not call tell().
        tokens.insert(digest, *user);
        return true;
    }

    QJsonObject liveTokens() const override
    {
        QJsonObject out;
        // users.at() needs no check here: an index enters `tokens` from indexOf(), as 0 with users
        // present, or from a code minted for an existing user.
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
            out.insert(it.key(), users.at(it.value()).value(QStringLiteral("id")));
        return out;
    }

    void tell() const
    {
        // Calling an empty std::function throws, so having no listener is tested for first.
        if (changed)
            changed();
    }
};

QString randomText()
{
    // 18 bytes are 144 random bits. As 18 divides by 3, Base64 turns them into exactly 24
    // characters, and the URL alphabet keeps them free of '+' and '/'.
    QByteArray bytes(18, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> bearer(const RecordedRequest &request)
{
    const QByteArray header = request.header("Authorization");
    // The match is case-sensitive and wants one space; 7 is the length of "Bearer ". A header
    // holding nothing after it gives an empty token, not nullopt.
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    return QString::fromUtf8(header.mid(7));
}

/// PATCH /v1/users/me/onboarding {"role"?, "source"?, "completed"?}: keeps
/// the answers and the completion on the account, so GET /v1/users/me then
/// carries them, and answers the onboarding state. An id outside the
/// service's tables, or a value of the wrong type, is refused with 400 and
/// nothing is kept.
void installOnboarding(StandinServer &server, const std::shared_ptr<AuthState> &state)
{
    static const QStringList roles{QStringLiteral("founder"), QStringLiteral("sales"),   QStringLiteral("consultant"),
                                   QStringLiteral("product"), QStringLiteral("student"), QStringLiteral("other")};
    static const QStringList sources{QStringLiteral("search"), QStringLiteral("social"),  QStringLiteral("friend"),
                                     QStringLiteral("work"),   QStringLiteral("ai_tool"), QStringLiteral("newsletter"),
                                     QStringLiteral("other")};
    server.on("PATCH", QStringLiteral("/v1/users/me/onboarding"), [state](const RecordedRequest &request) {
        const std::optional<qsizetype> index = state->userIndexFor(request);
        if (!index)
            return unauthorized();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        const QJsonObject body = document.object();
        const auto refuse = [](const QString &why) {
            return Reply::json(QJsonObject{{QStringLiteral("detail"), why}}, 400);
        };
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return refuse(QStringLiteral("invalid_body"));
        // An absent key reads as undefined and is skipped by the checks. An explicit null is not
        // undefined, so {"role": null} is refused.
        const QJsonValue role = body.value(QStringLiteral("role"));
        const QJsonValue source = body.value(QStringLiteral("source"));
        const QJsonValue completed = body.value(QStringLiteral("completed"));
        // toString() gives an empty text for a number, null or object, and that is in neither
        // table, so this one test covers a wrong type as well as an unknown id.
        if (!role.isUndefined() && !roles.contains(role.toString()))
            return refuse(QStringLiteral("invalid_role"));
        if (!source.isUndefined() && !sources.contains(source.toString()))
            return refuse(QStringLiteral("invalid_source"));
        if (!completed.isUndefined() && !completed.isBool())
            return refuse(QStringLiteral("invalid_completed"));
        // Up to here the request has only been read. From here the shared account is edited in
        // place, so a new check belongs above this line to keep a refused request without effect.
        QJsonObject &user = state->users[*index];
        if (!role.isUndefined())
            user.insert(QStringLiteral("onboardingRole"), role);
        if (!source.isUndefined())
            user.insert(QStringLiteral("onboardingSource"), source);
        // Completion goes one way: false is accepted as valid but leaves an account that is
        // already onboarded as it is.
        if (completed.toBool())
            user.insert(QStringLiteral("onboarded"), true);
        QJsonObject answer{{QStringLiteral("onboarded"), user.value(QStringLiteral("onboarded")).toBool(false)}};
        // Answers given in earlier requests are reported too, since these are read back from the
        // account and not from the body.
        for (const char *key : {"onboardingRole", "onboardingSource"})
            if (user.contains(QLatin1String(key)))
                answer.insert(QLatin1String(key), user.value(QLatin1String(key)));
        return Reply::json(answer);
    });
}

} // namespace

QJsonObject demoUser()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("usr_demo")},
        {QStringLiteral("email"), QStringLiteral("ada@example.com")},
        {QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
        {QStringLiteral("onboarded"), true},
    };
}

std::shared_ptr<Accounts> installAuth(StandinServer &server, const QList<QJsonObject> &users)
{
    // The handlers capture this pointer by value, so the state lives as long as any of them or the
    // caller's copy.
    auto state = std::make_shared<AuthState>();
    state->users = users;

    server.on("GET", QStringLiteral("/desktop/sign-in"), [state](const RecordedRequest &request) {
        const QString returned = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        if (returned.isEmpty())
            return htmlPage(QStringLiteral("Velto"), QStringLiteral("<p>This sign-in link is missing its state.</p>"));
        const QString account = request.query.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
        // Without an account this yields 0 even when there are no users, which is why the next
        // test looks at the list as well.
        const std::optional<qsizetype> user = account.isEmpty() ? std::optional<qsizetype>(0) : state->indexOf(account);
        if (!user || state->users.isEmpty())
            return htmlPage(QStringLiteral("Velto"), QStringLiteral("<p>There is no such account here.</p>"));
        const QString code = QStringLiteral("code_") + randomText();
        state->codes.insert(code, *user);
        QUrl link(QStringLiteral("velto://auth"));
        // Characters such as '&' and '=' inside the state get encoded, so a state of "a&b" travels
        // as a%26b and does not split into a second parameter.
        const QByteArray safe = "-._~";
        link.setQuery(QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code, safe))
                          + QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(returned, safe)),
                      QUrl::StrictMode);
        const QString target = QString::fromUtf8(link.toEncoded());
        // The link goes in escaped for the href, where '&' must be written as an entity, and once
        // more unescaped as the last argument.
        return htmlPage(QStringLiteral("Signed in to Velto"),
                        QStringLiteral("<h1>You're signed in</h1><p><a id=\"open\" href=\"%1\">Open Velto</a></p>")
                            .arg(target.toHtmlEscaped()),
                        target);
    });

    // No account is created here; the page only hands `next` on, and `next` has to be the sign-in
    // path with its query.
    server.on("GET", QStringLiteral("/sign-up"), [](const RecordedRequest &request) {
        const QString next = request.query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded);
        // Only ever leads on to the desktop sign-in on this host.
        if (!next.startsWith(QStringLiteral("/desktop/sign-in?")))
            return htmlPage(QStringLiteral("Velto"), QStringLiteral("<p>Nothing to sign up for here.</p>"));
        return htmlPage(QStringLiteral("Create your Velto account"),
                        QStringLiteral("<h1>Account created</h1><p><a id=\"next\" href=\"%1\">Continue</a></p>")
                            .arg(next.toHtmlEscaped()),
                        next);
    });

    server.on("POST", QStringLiteral("/api/auth/desktop/exchange"), [state](const RecordedRequest &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString code = body.value(QStringLiteral("code")).toString();
        if (request.hasHeader("Authorization"))
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("unexpected_token")}}, 400);
        if (code.isEmpty() || !state->codes.contains(code))
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("invalid_code")}}, 400);
        // take() removes the code as it reads it, so a second exchange gets invalid_code. The
        // refusals above come first and leave the code unspent.
        const qsizetype user = state->codes.take(code);
        const QString token = QStringLiteral("standin_") + randomText();
        // The token itself goes out in the reply alone. It is stored before tell(), so a listener
        // that calls liveTokens() already finds it.
        state->tokens.insert(digestOf(token), user);
        state->tell();
        return Reply::json(
            QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), state->users.at(user)}});
    });

    server.on("POST", QStringLiteral("/api/auth/sign-out"), [state](const RecordedRequest &request) {
        // The listener hears of it only if a live token was really removed; an unknown or missing
        // token still gets the same empty answer.
        if (const auto token = bearer(request); token && state->tokens.remove(digestOf(*token)) > 0)
            state->tell();
        return Reply::json(QJsonObject{});
    });

    server.on("GET", QStringLiteral("/v1/users/me"), [state](const RecordedRequest &request) {
        const auto user = state->userFor(request);
        return user ? Reply::json(*user) : unauthorized();
    });
    installOnboarding(server, state);
    return state;
}

void installEventDemo(StandinServer &server)
{
    server.on("GET", QStringLiteral("/v1/standin/events"), [](const RecordedRequest &) {
        // The pieces are cut to exercise a reader: a comment line first, then an event split
        // inside its JSON ("Hel" and "lo"), a second event with CRLF line ends that starts in the
        // same piece, and last an event without a name.
        return Reply::eventStream({
            {": warming up\n\n", 0},
            {"event: delta\ndata: {\"text\":\"Hel", 50},
            {"lo\"}\n\nevent: delta\r\ndata: {\"text\":\" world\"}\r\n\r\n", 50},
            {"data: done\n\n", 50},
        });
    });
}

} // namespace Velto::Standin
