/*
 * Reads the account record strictly, where a DecodingError from any field abandons the whole user,
 * and derives the short labels views show. Both labels split text with piecesAt, which drops empty
 * pieces, so doubled spaces do no harm.
 */
#include "Models/User.h"

#include "Core/Json/JsonDecode.h"
#include "Models/TextUnits.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto {

namespace {

QStringList piecesAt(const QString &text, QChar separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

// Takes a whole user-perceived character, so a letter with a combining accent or a joined emoji is
// not cut apart. Empty text comes back unchanged.
QString firstGrapheme(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

} // namespace

User User::fromJson(const QJsonObject &object)
{
    User user;
    user.id = Json::required<QString>(object, QStringLiteral("id"));
    user.email = Json::required<QString>(object, QStringLiteral("email"));
    user.name = Json::optional<QString>(object, QStringLiteral("name"));
    user.onboarded = Json::optional<bool>(object, QStringLiteral("onboarded"));
    user.onboardingRole = Json::optional<QString>(object, QStringLiteral("onboardingRole"));
    user.onboardingSource = Json::optional<QString>(object, QStringLiteral("onboardingSource"));
    return user;
}

QString User::initials() const
{
    // A present name wins even when empty: it never falls back to the e-mail.
    const QStringList pieces = piecesAt(name ? *name : email, u' ');
    // Uses the first two pieces, not first and last: "Ada Maria Lovelace" gives "AM".
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i)
        out += firstGrapheme(pieces.at(i)).toUpper();
    return out;
}

QString User::firstName() const
{
    // Unlike in initials(), a blank name counts as none here and the e-mail is tried next.
    const QStringList words = piecesAt(TextUnits::trimBlanks(name.value_or(QString())), u' ');
    if (!words.isEmpty())
        return words.first();
    const QStringList parts = piecesAt(email, u'@');
    if (!parts.isEmpty())
        return parts.first();
    return QStringLiteral("there");
}

} // namespace Velto

#include "moc_User.cpp"
