/*
 * Turns the place where text goes into a key, stores rules as JSON, and works out which letters
 * and style apply there. choice() looks up the site rule and the application rule and fills each
 * setting from the more specific one first, falling back to the defaults passed in.
 * lettersChanged() supplies the other half: it compares typed text with what the user kept, to
 * detect a switch of letters. The functions keep no state between calls.
 */
#include "Models/Dictation/OutputRules.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace Velto {

using DictationLanguages::Writing;

Destination::Place Destination::place() const
{
    // A host takes precedence over the application, so votes and rules made on a page belong to
    // the site and not to the browser.
    if (host)
        return {QStringLiteral("site"), *host, *host};
    return {QStringLiteral("app"), appId, appName.isEmpty() ? appId : appName};
}

QString Destination::ruleKey() const
{
    const Place p = place();
    // Must keep the same form as OutputRule::id(), because the store compares the two strings
    // directly.
    return p.place + u':' + p.key;
}

QString rawValue(OutputRule::Style style)
{
    return style == OutputRule::Style::polished ? QStringLiteral("polished") : QStringLiteral("asSaid");
}

QByteArray OutputRule::encode(const QList<OutputRule> &rules)
{
    QJsonArray array;
    for (const OutputRule &r : rules) {
        QJsonObject o{{QStringLiteral("place"), r.place},
                      {QStringLiteral("key"), r.key},
                      {QStringLiteral("name"), r.name}};
        // An unset field is left out of the object, and decode() reads a missing key as unset
        // again.
        if (r.letters)
            o.insert(QStringLiteral("letters"), DictationLanguages::rawValue(*r.letters));
        if (r.style)
            o.insert(QStringLiteral("style"), rawValue(*r.style));
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// All or nothing: one bad entry rejects the whole array. An empty array is valid and gives an
// empty list, which differs from nullopt.
std::optional<QList<OutputRule>> OutputRule::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<OutputRule> rules;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        const QJsonValue place = o.value(QStringLiteral("place"));
        const QJsonValue key = o.value(QStringLiteral("key"));
        const QJsonValue name = o.value(QStringLiteral("name"));
        // toString() gives an empty string for a missing or non-string place, so that case fails
        // the comparison too.
        if (!key.isString() || !name.isString()
            || (place.toString() != QLatin1String("app") && place.toString() != QLatin1String("site")))
            return std::nullopt;
        OutputRule r{place.toString(), key.toString(), name.toString(), std::nullopt, std::nullopt};
        // A missing key is fine, but a key that is present must hold a known value; null or an
        // unknown word fails the decoding.
        if (o.contains(QStringLiteral("letters"))) {
            r.letters = DictationLanguages::writingFromRaw(o.value(QStringLiteral("letters")).toString());
            if (!r.letters)
                return std::nullopt;
        }
        if (o.contains(QStringLiteral("style"))) {
            const QString style = o.value(QStringLiteral("style")).toString();
            if (style == QLatin1String("asSaid"))
                r.style = Style::asSaid;
            else if (style == QLatin1String("polished"))
                r.style = Style::polished;
            else
                return std::nullopt;
        }
        rules.append(r);
    }
    return rules;
}

namespace OutputRules {

std::optional<QString> host(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    QString h = url->host().toLower();
    if (h.startsWith(QLatin1String("www.")))
        h = h.mid(4);
    if (h.isEmpty())
        return std::nullopt;
    return h;
}

OutputChoice choice(const Destination &destination, const QList<OutputRule> &rules, Writing writing, bool polished)
{
    // The first match wins if a place and key occur twice. The pointer refers into the caller's
    // list, so it is valid only while that list is unchanged.
    auto find = [&](const QString &place, const QString &key) -> const OutputRule * {
        for (const OutputRule &r : rules)
            if (r.place == place && r.key == key)
                return &r;
        return nullptr;
    };
    const OutputRule *site = destination.host ? find(QStringLiteral("site"), *destination.host) : nullptr;
    const OutputRule *app = find(QStringLiteral("app"), destination.appId);

    std::optional<Writing> letters;
    std::optional<OutputRule::Style> style;
    // The site comes first and a field once set is not replaced, so letters and style may come
    // from different rules. If the site rule has only native letters and the application rule has
    // latin and polished, the result is native and polished.
    for (const OutputRule *r : {site, app}) {
        if (!r)
            continue;
        if (!letters)
            letters = r->letters;
        if (!style)
            style = r->style;
    }
    OutputChoice c;
    c.writing = letters.value_or(writing);
    c.lettersFromRule = letters.has_value();
    c.polished = style ? *style == OutputRule::Style::polished : polished;
    QStringList ids;
    // Rules with neither field set are left out, and when no id remains the choice names no rule.
    for (const OutputRule *r : {site, app})
        if (r && (r->letters || r->style))
            ids.append(r->id());
    if (!ids.isEmpty())
        c.rule = ids.join(QStringLiteral(" > "));
    return c;
}

bool hasDevanagari(const QString &text)
{
    for (char32_t s : text.toUcs4())
        if (s >= 0x0900 && s <= 0x097F)
            return true;
    return false;
}

bool containsLatinWords(const QString &text)
{
    // Only ASCII letters count, so a text made up of digits, punctuation or accented letters alone
    // has no Latin words here.
    for (QChar c : text)
        if (c.unicode() < 128 && c.isLetter())
            return true;
    return false;
}

// Looks for a full change of script in either direction. Text that still holds Devanagari after
// the edit is not a switch to Latin, even if some words were rewritten.
std::optional<Writing> lettersChanged(const QString &typed, const QString &kept, const std::optional<QString> &before)
{
    if (hasDevanagari(typed)) {
        if (hasDevanagari(kept))
            return std::nullopt;
        // Deleting the typed words is no choice of letters: only Latin words
        // the user kept in their place count as one.
        return containsLatinWords(kept) ? std::optional(Writing::latin) : std::nullopt;
    }
    // Devanagari already present in the text before typing could explain its presence in the kept
    // text, so it rules out a switch. Typed "namaste" kept as "नमस्ते" gives native only when the
    // earlier text had no Devanagari.
    if (hasDevanagari(kept) && !hasDevanagari(before.value_or(QString())) && containsLatinWords(typed))
        return Writing::native;
    return std::nullopt;
}

} // namespace OutputRules
} // namespace Velto
