/*
 * Keeps the learned style and spellings in memory and mirrors them in a JSON file. load() fills
 * the cache through fromJson(), and setCache() is the one place that replaces it and notifies.
 * keep() changes a copy, hands it to setCache() and saves at once, whereas a direct setCache()
 * leaves the file as it was. load() has to come before the first keep(), or the save would
 * overwrite the stored entries with a nearly empty cache.
 */
#include "Features/Dictation/Format/DictationLearned.h"

#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 referenceEpochMs = 978'307'200'000;

// Writes the entries of an application in their stored order, with times as seconds that may have
// a fraction.
QJsonObject styleJson(const StyleMemory::Memory &memory)
{
    QJsonObject apps;
    for (auto it = memory.apps.begin(); it != memory.apps.end(); ++it) {
        QJsonArray entries;
        for (const StyleMemory::Entry &e : it.value())
            entries.append(QJsonObject{{QStringLiteral("observation"), StyleMemory::rawValue(e.observation)},
                                       {QStringLiteral("at"), DictationLearned::referenceSeconds(e.at)}});
        apps.insert(it.key(), entries);
    }
    return QJsonObject{{QStringLiteral("apps"), apps}};
}

// All or nothing: one malformed entry rejects the whole style, so a half-read history is not taken
// for the user's habits. An empty "apps" object is valid and gives an empty memory.
std::optional<StyleMemory::Memory> styleFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue apps = value.toObject().value(QStringLiteral("apps"));
    if (!apps.isObject())
        return std::nullopt;
    StyleMemory::Memory memory;
    const QJsonObject byApp = apps.toObject();
    for (auto it = byApp.begin(); it != byApp.end(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QList<StyleMemory::Entry> entries;
        for (const QJsonValue &v : it.value().toArray()) {
            const QJsonObject o = v.toObject();
            const QJsonValue at = o.value(QStringLiteral("at"));
            const auto observation = StyleMemory::observationFromRaw(o.value(QStringLiteral("observation")).toString());
            // The fields were read before this check without harm: toObject() on another kind of
            // value gives an empty object.
            if (!v.isObject() || !at.isDouble() || !observation)
                return std::nullopt;
            entries.append({*observation, DictationLearned::fromReferenceSeconds(at.toDouble())});
        }
        memory.apps.insert(it.key(), entries);
    }
    return memory;
}

// One value that is no string rejects the whole map. A missing member arrives as undefined and is
// rejected by the first test.
std::optional<QHash<QString, QString>> spellingsFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QHash<QString, QString> out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

// Keys in code-point order of their composed form.
QStringList sortedKeys(const QHash<QString, QString> &map)
{
    QStringList keys = map.keys();
    // Compares code points because QString orders by UTF-16 units, which would put characters
    // beyond U+FFFF before those from U+E000 on. A QHash has no stable order, so callers rely on
    // this one for repeatable results.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const QList<uint> ua = a.normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> ub = b.normalized(QString::NormalizationForm_C).toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    return keys;
}

// The gap from 0x0964 to 0x0970 holds the dandas, the digits and the abbreviation sign.
bool inWord(char32_t c)
{
    return (c >= 0x0900 && c <= 0x0963) || (c >= 0x0971 && c <= 0x097F) || (c >= 0xA8E0 && c <= 0xA8FF);
}

} // namespace

// Milliseconds survive as the fraction: 978307201500 ms since 1970 gives 1.5.
double DictationLearned::referenceSeconds(const QDateTime &at)
{
    return double(at.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

// Rounds instead of truncating, since a decimal fraction is seldom exact in a double and a time
// could otherwise come back one millisecond early.
QDateTime DictationLearned::fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

QByteArray LearnedCache::toJson() const
{
    QJsonObject words;
    for (auto it = spellings.begin(); it != spellings.end(); ++it)
        words.insert(it.key(), it.value());
    // QJsonObject keeps its keys sorted: "spellings" before "style".
    const QJsonObject root{{QStringLiteral("spellings"), words}, {QStringLiteral("style"), styleJson(style)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

LearnedCache LearnedCache::fromJson(const QByteArray &data)
{
    LearnedCache cache;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // Broken JSON, or a root that is no object, gives an empty cache and no error.
    if (!doc.isObject())
        return cache;
    const QJsonObject root = doc.object();
    if (auto style = styleFrom(root.value(QStringLiteral("style"))))
        cache.style = std::move(*style);
    if (auto words = spellingsFrom(root.value(QStringLiteral("spellings"))))
        cache.spellings = std::move(*words);
    return cache;
}

DictationLearned::DictationLearned(QString file, QObject *parent) : QObject(parent), m_file(std::move(file)) {}

void DictationLearned::setCache(LearnedCache cache)
{
    // An equal cache is dropped here, so reloading an unchanged file does not wake the listeners.
    if (cache == m_cache)
        return;
    m_cache = std::move(cache);
    emit cacheChanged();
}

// loadedChanged comes once, on the first call, and after the cache is in place, so a listener can
// read the data. A file that cannot be opened still counts as loaded.
void DictationLearned::load()
{
    QFile f(m_file);
    setCache(f.open(QIODevice::ReadOnly) ? LearnedCache::fromJson(f.readAll()) : LearnedCache{});
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}

void DictationLearned::save()
{
    // Creates the folder, which may not exist at the first save.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    // Owner-only from the first byte: the temporary file is renamed into place.
    (void)Platform::saveFile(m_file, m_cache.toJson(), Platform::FileAccess::ownerOnly);
}

void DictationLearned::keep(const Romanizer::Learned &learned)
{
    // value() gives an empty string for an unknown word, so contains() is needed to tell that from
    // a stored empty spelling.
    if (m_cache.spellings.value(learned.word) == learned.spelling && m_cache.spellings.contains(learned.word))
        return;
    LearnedCache next = m_cache;
    next.spellings.insert(learned.word, learned.spelling);
    // Room is made by word order and not by age: with 100 spellings stored, a new word makes 101
    // and the first in code-point order goes, which may be the new one.
    while (next.spellings.size() > maxSpellings)
        next.spellings.remove(sortedKeys(next.spellings).first());
    setCache(std::move(next));
    save();
}

QList<QStringList> DictationLearned::spellingPairs() const
{
    QList<QStringList> pairs;
    for (const QString &word : sortedKeys(m_cache.spellings)) {
        // The empty second argument leaves the user's spellings out, so this is the standard form
        // to set against them.
        const QString standard = Romanizer::resolve(word, {});
        const QString mine = m_cache.spellings.value(word);
        if (standard.isEmpty() || mine.isEmpty() || standard.toLower() == mine.toLower())
            continue;
        // Skipped words do not count towards the limit.
        pairs.append({standard, mine});
        if (pairs.size() == maxSpellings)
            break;
    }
    return pairs;
}

// Collects whole grapheme clusters and judges each by its first code point, so vowel signs and
// joiners stay with their letter.
QStringList LearnedSpellings::devanagariWords(const QString &text)
{
    QStringList words;
    QString word;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder answers -1 when it has no further boundary; taking the end of the text
        // instead lets the loop finish.
        if (end < 0)
            end = text.size();
        const QString grapheme = text.mid(start, end - start);
        const char32_t first = grapheme.toUcs4().value(0);
        if (inWord(first)) {
            word += grapheme;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
        start = end;
    }
    // A word that runs to the end of the text has no separator after it to close it.
    if (!word.isEmpty())
        words << word;
    return words;
}

} // namespace Velto

#include "moc_DictationLearned.cpp"
