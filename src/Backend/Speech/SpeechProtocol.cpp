/*
 * Builds the socket address and control messages for a streaming speech service and decodes the
 * JSON frames it sends back. keytermBudget() measures trial addresses made by socketUrl(), so it
 * must be given the same other arguments as the final call. Decoding rejects the whole frame when
 * a field it reads has the wrong type, except for word times, while absent or null fields are
 * accepted. None of the functions keeps state between calls.
 */
#include "Backend/Speech/SpeechProtocol.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

namespace Velto::Cloud {

QString wireName(SpeechModel model)
{
    // A model added without its own case would also get the name below; with no default label, a
    // compiler can warn about it.
    switch (model) {
    case SpeechModel::Universal35Pro: break;
    }
    return QStringLiteral("universal-3-5-pro");
}

namespace {

// A compact JSON array of strings, as a default JSON encoder writes it.
std::optional<QByteArray> jsonArray(const QStringList &values)
{
    QJsonArray array;
    for (const QString &v : values)
        array.append(v);
    QByteArray out = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QByteArray encoded(const QByteArray &utf8)
{
    // Everything but the unreserved characters: a "+" or "&" inside a value
    // must never be read as a separator or a space.
    return QUrl::toPercentEncoding(QString::fromUtf8(utf8));
}

} // namespace

QUrl socketUrl(const QUrl &base, const QString &token, SpeechModel model, const QStringList &keyterms,
               const QStringList &languages, TurnProfile turns)
{
    const bool dictation = turns == TurnProfile::Dictation;
    QList<std::pair<QByteArray, QByteArray>> items{
        {"speech_model", wireName(model).toUtf8()},
        {"sample_rate", "16000"},
        {"encoding", "pcm_s16le"},
        {"min_turn_silence", dictation ? "1000" : "400"},
        {"max_turn_silence", dictation ? "2000" : "1100"},
    };
    // An empty list leaves its item out of the query altogether rather than sending an empty
    // array.
    if (!languages.isEmpty())
        if (auto json = jsonArray(languages))
            items.append({"language_codes", *json});
    if (!keyterms.isEmpty())
        if (auto json = jsonArray(keyterms))
            items.append({"keyterms_prompt", *json});
    items.append({"token", token.toUtf8()});

    QByteArray query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // Names are plain literals and go in as they are; only values are encoded, so the array
        // ["a b"] becomes %5B%22a%20b%22%5D.
        query += name + '=' + encoded(value);
    }
    QUrl url = base;
    url.setPath(QStringLiteral("/v3/ws"));
    // The query is percent-encoded by now, and strict mode takes it as such without trying to
    // repair it.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

QStringList keytermBudget(const QUrl &base, const QString &token, SpeechModel model, const QStringList &keyterms,
                          const QStringList &languages, TurnProfile turns)
{
    QStringList kept;
    for (const QString &term : keyterms) {
        // Length is counted in UTF-16 units, so a character outside the BMP counts twice; a term
        // of exactly 50 passes. Skipped terms do not use up a place among the 100.
        if (term.isEmpty() || term.size() > maxKeytermLength)
            continue;
        kept.append(term);
        if (kept.size() == maxKeyterms)
            break;
    }
    // The address is rebuilt on each pass because a term's cost depends on its characters: once
    // encoded, "a" takes one, a space three and "é" six. The result can be empty, which also ends
    // the loop when the address is too long even without terms.
    while (!kept.isEmpty()
           && socketUrl(base, token, model, kept, languages, turns).toString(QUrl::FullyEncoded).size()
                  > maxSocketUrlLength)
        kept.removeLast();
    return kept;
}

QString forceEndpointMessage()
{
    return QStringLiteral(R"({"type":"ForceEndpoint"})");
}

QString terminateMessage()
{
    return QStringLiteral(R"({"type":"Terminate"})");
}

qint64 CloudTurnMessage::Word::ms(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return 0;
    const double r = std::round(*value); // halves away from zero
    // qint64 ends near 9.22e18 and converting a double beyond its range is undefined, so such
    // times become 0 as well. Within it, 2.5 gives 3 and -2.5 gives -3.
    if (r >= 9.2e18 || r <= -9.2e18)
        return 0;
    return qint64(r);
}

namespace {

// A field that is present must have the right type; null counts as absent.
template <typename T, typename Read>
bool field(const QJsonObject &o, const char *key, std::optional<T> &out, QJsonValue::Type type, Read read)
{
    // False means a wrong type only. An absent field returns true and leaves `out` untouched,
    // which lets callers chain reads with || and stop at the first bad one.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (v.type() != type)
        return false;
    out = read(v);
    return true;
}

// A wrong type is reported through `ok`, since an empty result already means absent or null. `ok`
// is cleared here but not set, so the caller must start it at true.
std::optional<double> number(const QJsonObject &o, const char *key, bool &ok)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble()) {
        ok = false;
        return std::nullopt;
    }
    return v.toDouble();
}

// A word's time: anything but a number reads as absent (time 0), so a bad
// time never costs the message.
std::optional<double> time(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

} // namespace

std::optional<CloudTurnMessage> CloudTurnMessage::decode(const QByteArray &utf8)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    CloudTurnMessage m;
    auto str = [](const QJsonValue &v) { return v.toString(); };
    auto boolean = [](const QJsonValue &v) { return v.toBool(); };
    if (!field(o, "type", m.type, QJsonValue::String, str)
        || !field(o, "transcript", m.transcript, QJsonValue::String, str)
        || !field(o, "end_of_turn", m.endOfTurn, QJsonValue::Bool, boolean)
        || !field(o, "turn_is_formatted", m.turnIsFormatted, QJsonValue::Bool, boolean)
        || !field(o, "error", m.error, QJsonValue::String, str))
        return std::nullopt;

    bool ok = true;
    if (auto order = number(o, "turn_order", ok)) {
        // An integer: a fraction or a number out of range is the wrong type.
        if (!std::isfinite(*order) || *order != std::floor(*order) || std::fabs(*order) > 9.0e15)
            return std::nullopt;
        // A double holds every integer up to 2^53, about 9.007e15, so below the 9.0e15 bound this
        // conversion is exact: 3.0 gives 3, while 3.5 was refused above.
        m.turnOrder = qint64(*order);
    }
    if (!ok)
        return std::nullopt;

    const QJsonValue words = o.value(QLatin1String("words"));
    if (!words.isUndefined() && !words.isNull()) {
        if (!words.isArray())
            return std::nullopt;
        QList<Word> list;
        for (const QJsonValue &wv : words.toArray()) {
            if (!wv.isObject())
                return std::nullopt;
            const QJsonObject w = wv.toObject();
            Word word;
            std::optional<QString> text;
            std::optional<bool> isFinal;
            if (!field(w, "text", text, QJsonValue::String, str)
                || !field(w, "word_is_final", isFinal, QJsonValue::Bool, boolean))
                return std::nullopt;
            const auto start = time(w, "start");
            const auto end = time(w, "end");
            word.text = text.value_or(QString());
            word.isFinal = isFinal.value_or(false);
            word.startMs = Word::ms(start);
            word.endMs = Word::ms(end);
            list.append(word);
        }
        // Reached only when each word has passed. An empty array still sets the field, which
        // TurnLedger::apply() treats differently from an absent one.
        m.words = list;
    }
    return m;
}

} // namespace Velto::Cloud
