/*
 * Holds one Cache of vocabulary and settings in memory and mirrors it to dictionary.json. A change
 * copies m_cache, edits the copy, passes it to setCache(), which compares and signals, and then
 * saves; calls that alter the account's terms or pairs also prune the learned ones in between.
 * load() goes the other way and has to come before the first change, or a save would write
 * defaults over what the file held. keytermsQuery() and commands() only read the cache and build
 * lists from it.
 */
#include "Features/Dictation/Records/DictationDictionary.h"

#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationText.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>

#include <algorithm>

namespace Velto {

namespace {

template <typename T>
QJsonArray array(const QList<T> &records)
{
    QJsonArray out;
    for (const T &r : records)
        out.append(QJsonDocument::fromJson(r.toJson().toJson()).object());
    return out;
}

// One field of the file; anything it can't read gives the default.
template <typename T>
T field(const QJsonObject &o, const char *key, T fallback)
{
    try {
        // Json::optional() throws on a value it can't convert. The fallback is moved from only
        // after that call has returned, so the catch branch still finds it intact.
        return Json::optional<T>(o, QString::fromLatin1(key)).value_or(std::move(fallback));
    } catch (const std::exception &) {
        return fallback;
    }
}

bool equalFolded(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool containsFolded(const QStringList &list, const QString &s)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const QString &x) { return equalFolded(x, s); });
}

} // namespace

QJsonObject DictationDictionary::Cache::toJson() const
{
    return {{QStringLiteral("autoLearn"), autoLearn},
            {QStringLiteral("commands"), array(commands)},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("fetchedAt"), fetchedAt},
            {QStringLiteral("keepText"), keepText},
            {QStringLiteral("keyterms"), QJsonArray::fromStringList(keyterms)},
            {QStringLiteral("learnedPairs"), array(learnedPairs)},
            {QStringLiteral("learnedTerms"), QJsonArray::fromStringList(learnedTerms)},
            {QStringLiteral("modes"), array(modes)},
            {QStringLiteral("onDeviceOnly"), onDeviceOnly},
            {QStringLiteral("refusedLessons"), QJsonArray::fromStringList(refusedLessons)},
            {QStringLiteral("replacements"), array(replacements)}};
}

DictationDictionary::Cache DictationDictionary::Cache::fromJson(const QJsonObject &o)
{
    Cache c;
    c.keyterms = field<QStringList>(o, "keyterms", {});
    c.replacements = field<QList<ReplacementPair>>(o, "replacements", {});
    c.modes = field<QList<DictationMode>>(o, "modes", {});
    c.commands = field<QList<CommandPhrase>>(o, "commands", {});
    c.fetchedAt = field<qint64>(o, "fetchedAt", 0);
    // These defaults match Cache's own initialisers, so an empty object loads equal to a fresh
    // Cache. A field added to Cache needs a line here and in toJson().
    c.enabled = field<bool>(o, "enabled", true);
    c.keepText = field<bool>(o, "keepText", true);
    c.onDeviceOnly = field<bool>(o, "onDeviceOnly", false);
    c.learnedTerms = field<QStringList>(o, "learnedTerms", {});
    c.learnedPairs = field<QList<ReplacementPair>>(o, "learnedPairs", {});
    c.autoLearn = field<bool>(o, "autoLearn", false);
    c.refusedLessons = field<QStringList>(o, "refusedLessons", {});
    return c;
}

// The path is built from m_files because files has been moved from by then; this relies on m_files
// being declared before m_path. A null io selects the POSIX file access.
DictationDictionary::DictationDictionary(DictationFiles files, std::shared_ptr<Platform::FileIo> io, QObject *parent)
    : QObject(parent), m_files(std::move(files)), m_path(m_files.root() + QStringLiteral("/dictionary.json")),
      m_io(io ? std::move(io) : std::make_shared<Platform::PosixFileIo>())
{
}

// The comparison lets callers pass an unchanged copy without waking listeners. The signal follows
// the assignment, so a slot that reads cache() gets the new value, though the file may not have it
// yet.
void DictationDictionary::setCache(const Cache &cache)
{
    if (cache == m_cache)
        return;
    m_cache = cache;
    emit cacheChanged();
}

void DictationDictionary::load()
{
    Cache next;
    if (const std::optional<QByteArray> bytes = m_io->readAll(m_path)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            next = Cache::fromJson(doc.object());
    }
    setCache(next);
    // loaded turns true even when nothing could be read, and is signalled once however often
    // load() runs. It comes after setCache() so that listeners find the cache filled.
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}

void DictationDictionary::save()
{
    m_files.ensureRoot();
    m_io->replaceAtomically(m_path, QJsonDocument(m_cache.toJson()).toJson(QJsonDocument::Indented));
}

void DictationDictionary::update(const QList<DictionaryTerm> &terms, const QDateTime &now)
{
    // Two passes put starred terms first and keep the given order within each group: a, b, c, d
    // with b and d starred becomes b, d, a, c. keytermsQuery() walks from the front and stops at
    // its limits, so starred terms get in first.
    QList<DictionaryTerm> ordered;
    for (const DictionaryTerm &t : terms)
        if (t.starred.value_or(false))
            ordered.append(t);
    for (const DictionaryTerm &t : terms)
        if (!t.starred.value_or(false))
            ordered.append(t);
    Cache next = m_cache;
    next.keyterms.clear();
    next.replacements.clear();
    for (const DictionaryTerm &t : ordered) {
        const QString term = t.term.trimmed();
        if (!term.isEmpty())
            next.keyterms.append(term);
        if (t.replacement) {
            // A replacement needs two non-empty sides that differ after trimming. The comparison
            // minds case, so json to JSON is kept and JSON to JSON is not.
            const QString to = t.replacement->trimmed();
            if (!to.isEmpty() && !term.isEmpty() && to != term)
                next.replacements.append(ReplacementPair{term, to});
        }
    }
    next.fetchedAt = now.toMSecsSinceEpoch();
    setCache(next);
    pruneLearned();
    save();
}

void DictationDictionary::update(std::optional<bool> enabled, std::optional<bool> keepText,
                                 std::optional<bool> onDeviceOnly, std::optional<bool> autoLearn)
{
    Cache next = m_cache;
    if (enabled)
        next.enabled = *enabled;
    if (keepText)
        next.keepText = *keepText;
    if (onDeviceOnly)
        next.onDeviceOnly = *onDeviceOnly;
    if (autoLearn)
        next.autoLearn = *autoLearn;
    setCache(next);
    save();
}

// An empty list in the token keeps the cached one, so a token can replace a list but not clear it.
// onDeviceOnly has no empty state and is taken each time.
void DictationDictionary::update(const SttToken &token, const QDateTime &now)
{
    Cache next = m_cache;
    if (!token.keyterms.isEmpty())
        next.keyterms = token.keyterms;
    if (!token.replacements.isEmpty())
        next.replacements = token.replacements;
    if (!token.modes.isEmpty())
        next.modes = token.modes;
    if (!token.commands.isEmpty())
        next.commands = token.commands;
    next.onDeviceOnly = token.onDeviceOnly;
    next.fetchedAt = now.toMSecsSinceEpoch();
    setCache(next);
    pruneLearned();
    save();
}

// Drops learned entries that the account's lists now cover, ignoring case; callers save
// afterwards. A pair is covered when its from side matches, whatever its to side: an account pair
// k8s to Kubernetes removes a learned K8S to Kates.
void DictationDictionary::pruneLearned()
{
    Cache next = m_cache;
    QSet<QString> terms;
    for (const QString &t : next.keyterms)
        terms.insert(t.toLower());
    next.learnedTerms.removeIf([&](const QString &t) { return terms.contains(t.toLower()); });
    QSet<QString> froms;
    for (const ReplacementPair &p : next.replacements)
        froms.insert(p.from.toLower());
    next.learnedPairs.removeIf([&](const ReplacementPair &p) { return froms.contains(p.from.toLower()); });
    setCache(next);
}

int DictationDictionary::urlCost(const QString &term)
{
    // Letters, marks and digits stay; anything else is "%XX" per UTF-8 byte.
    QString encoded;
    const QList<uint> points = term.toUcs4();
    for (uint cp : points) {
        const char32_t c = cp;
        const QString one = QString::fromUcs4(&c, 1);
        if (QChar::isLetterOrNumber(cp) || QChar::isMark(cp)) {
            encoded += one;
        } else {
            // The cast through uchar keeps bytes from 0x80 up positive, so each gives exactly two
            // hex digits. "C++ tip" becomes C%2B%2B%20tip and costs 13.
            for (char byte : one.toUtf8())
                encoded += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return int(characterCount(encoded));
}

// Account terms come first, then learned ones, then extra, so the later sources lose out when
// space runs short. Of spellings that differ only in case, the first one met wins.
QStringList DictationDictionary::keytermsQuery(const QStringList &extra, int maxTerms, int maxChars,
                                               int urlBudget) const
{
    constexpr int overhead = 17; // "&keyterms_prompt="
    QStringList out;
    QSet<QString> seen;
    int used = 0;
    const QList<const QStringList *> sources{&m_cache.keyterms, &m_cache.learnedTerms, &extra};
    for (const QStringList *source : sources) {
        for (const QString &candidate : *source) {
            const QString term = candidate.trimmed();
            if (term.isEmpty() || characterCount(term) > maxChars)
                continue;
            const QString folded = term.toLower();
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            // The first term that overruns the budget ends the list, even if a shorter one
            // follows. With a budget of 50, two-letter terms take 19 each: the total goes 19, 38,
            // and 57 stops the third.
            used += urlCost(term) + overhead;
            if (used > urlBudget)
                return out;
            out.append(term);
            if (out.size() >= maxTerms)
                return out;
        }
    }
    return out;
}

QString DictationDictionary::bare(const QString &phrase)
{
    QString out;
    bool gap = false;
    for (const QChar c : phrase.toLower()) {
        if (c.isLetterOrNumber()) {
            // The space is written only once another letter or digit follows, and not at the
            // front, so the result has no outer spaces: " Send, it!" gives "send it".
            if (gap && !out.isEmpty())
                out.append(u' ');
            gap = false;
            out.append(c);
        } else {
            gap = true;
        }
    }
    return out;
}

QList<CommandPhrase> DictationDictionary::commands() const
{
    const QList<CommandPhrase> &seeded = CommandPhrase::seeded();
    const bool own = !m_cache.commands.isEmpty();
    QList<CommandPhrase> out = own ? m_cache.commands : seeded;
    if (!own)
        return out;
    QSet<QString> bares;
    for (const CommandPhrase &c : out)
        bares.insert(bare(c.phrase));
    static const QStringList essential{QStringLiteral("send"), QStringLiteral("send it"), QStringLiteral("select all"),
                                       QStringLiteral("delete that")};
    // Phrases are compared in bare() form, so a cached "Send it!" already counts as "send it" and
    // no second copy is added.
    for (const CommandPhrase &c : seeded)
        if (essential.contains(c.phrase) && !bares.contains(bare(c.phrase)))
            out.append(c);
    return out;
}

// Adds what neither the account nor earlier learning has, ignoring case. Each test looks at next,
// which grows on the way, so a repeat within one batch is dropped too.
void DictationDictionary::learn(const QStringList &terms, const QList<ReplacementPair> &pairs)
{
    Cache next = m_cache;
    for (const QString &t : terms)
        if (!containsFolded(next.keyterms, t) && !containsFolded(next.learnedTerms, t))
            next.learnedTerms.append(t);
    auto hasFrom = [](const QList<ReplacementPair> &list, const QString &from) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&](const ReplacementPair &p) { return equalFolded(p.from, from); });
    };
    for (const ReplacementPair &p : pairs)
        if (!hasFrom(next.replacements, p.from) && !hasFrom(next.learnedPairs, p.from))
            next.learnedPairs.append(p);
    setCache(next);
    if (!terms.isEmpty() || !pairs.isEmpty())
        save();
}

// Puts accepted lessons into the account lists. A pair adds a replacement unless its typed form
// has one already; kept becomes a key term for every action. pruneLearned() then removes the
// learned copies.
void DictationDictionary::promote(const QList<LearnResponse::Accepted> &accepted)
{
    if (accepted.isEmpty())
        return;
    Cache next = m_cache;
    for (const LearnResponse::Accepted &a : accepted) {
        if (a.action == QLatin1String("pair")) {
            const bool known = std::any_of(next.replacements.cbegin(), next.replacements.cend(),
                                           [&](const ReplacementPair &p) { return equalFolded(p.from, a.typed); });
            if (!known)
                next.replacements.append(ReplacementPair{a.typed, a.kept});
        }
        if (!containsFolded(next.keyterms, a.kept))
            next.keyterms.append(a.kept);
    }
    setCache(next);
    pruneLearned();
    save();
}

// Records each lesson's key once and undoes what was learned from it: the pair with both sides
// equal and the term equal to kept. The account's own lists stay as they are.
void DictationDictionary::refuse(const QList<QPair<QString, QString>> &lessons)
{
    if (lessons.isEmpty())
        return;
    Cache next = m_cache;
    for (const auto &[typed, kept] : lessons) {
        const QString key = lessonKey(typed, kept);
        if (!next.refusedLessons.contains(key))
            next.refusedLessons.append(key);
        next.learnedPairs.removeIf(
            [&](const ReplacementPair &p) { return equalFolded(p.from, typed) && equalFolded(p.to, kept); });
        next.learnedTerms.removeIf([&](const QString &t) { return equalFolded(t, kept); });
    }
    setCache(next);
    save();
}

QString DictationDictionary::lessonKey(const QString &typed, const QString &kept)
{
    // The separator 0x1F keeps the halves apart: without it "ab" with "c" and "a" with "bc" would
    // share a key. Trimming and lower case make " Foo " and "foo" the same lesson.
    return typed.trimmed().toLower() + QChar(0x1F) + kept.trimmed().toLower();
}

} // namespace Velto

#include "moc_DictationDictionary.cpp"
