/*
 * Learns a user's style from the edits made to typed dictation. observe() compares the inserted
 * text with the kept one, peeling off one known kind of change after another from both; whatever
 * still differs at the end marks the edit as rewritten. Memory::record() accepts a reading only
 * when it is verified, names an application and holds exactly one change, so each stored entry has
 * one clear meaning. Memory::preference() then lets winner() vote over an application's entries
 * that are still young enough. toJson() and fromJson() carry the entries through their raw names,
 * which makes those names part of the saved format.
 */
#include "Features/Dictation/Format/StyleMemory.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QJsonArray>

namespace Velto::StyleMemory {

namespace {

struct ObservationInfo {
    Observation observation;
    const char *raw;
    Kind kind;
};

// Rows must stand in the order of the Observation enum, because kind() and rawValue() use the enum
// value as the index here. A row out of place would give an observation another one's name and
// kind.
constexpr ObservationInfo kObservations[] = {
    {Observation::droppedTrailingPeriod, "droppedTrailingPeriod", Kind::period},
    {Observation::addedTrailingPeriod, "addedTrailingPeriod", Kind::period},
    {Observation::loweredFirstCharacter, "loweredFirstCharacter", Kind::firstCharacter},
    {Observation::raisedFirstCharacter, "raisedFirstCharacter", Kind::firstCharacter},
    {Observation::removedGreeting, "removedGreeting", Kind::greeting},
    {Observation::addedGreeting, "addedGreeting", Kind::greeting},
    {Observation::removedExclamation, "removedExclamation", Kind::exclamation},
    {Observation::addedExclamation, "addedExclamation", Kind::exclamation},
    {Observation::contracted, "contracted", Kind::contraction},
    {Observation::expanded, "expanded", Kind::contraction},
};

// The first match wins, so a phrase must come before the shorter greeting it begins with. With
// "hi" ahead of "hi there", the text "Hi there, see you" would leave "there, see you".
constexpr const char *kGreetings[] = {"good morning", "good afternoon", "good evening",
                                      "hi there",     "hey there",      "hello there",
                                      "hello",        "hiya",           "hey",
                                      "hi",           "dear",           "yo"};

constexpr std::pair<const char *, const char *> kContractions[] = {
    {"don't", "do not"},     {"doesn't", "does not"}, {"didn't", "did not"},   {"can't", "cannot"},
    {"won't", "will not"},   {"isn't", "is not"},     {"aren't", "are not"},   {"wasn't", "was not"},
    {"it's", "it is"},       {"i'm", "i am"},         {"we're", "we are"},     {"you're", "you are"},
    {"they're", "they are"}, {"that's", "that is"},   {"there's", "there is"}, {"i'll", "i will"},
    {"we'll", "we will"},    {"let's", "let us"},     {"i've", "i have"},      {"we've", "we have"},
    {"you've", "you have"},
};

// The apostrophe counts as part of a word, so replaceWords() does not find "don" inside "don't".
bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'\'';
}

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && (text.at(from) == u' ' || text.at(from) == u'\t'))
        ++from;
    while (to > from && (text.at(to - 1) == u' ' || text.at(to - 1) == u'\t'))
        --to;
    return text.mid(from, to - from);
}

QString trimmedSuffix(const QString &text, QChar character)
{
    // Text without the mark comes back as it is, which lets observe() call this on both sides
    // although only one of them carries the mark.
    if (!text.endsWith(character))
        return text;
    // Takes off a single mark and then the blanks before it: "Done !" becomes "Done", while
    // "Done!!" keeps one exclamation mark.
    return trimSpacesAndTabs(text.chopped(1));
}

// Text ending in two or more dots is not a sentence period, so cutting "Wait..." to "Wait" is not
// read as a dropped period.
bool endsWithPeriod(const QString &text)
{
    return text.endsWith(u'.') && !text.endsWith(QLatin1String(".."));
}

QString dropOpeningPunctuation(const QString &text)
{
    static const QString marks = QStringLiteral(",:;.-");
    qsizetype i = 0;
    while (i < text.size() && (text.at(i).isSpace() || marks.contains(text.at(i))))
        ++i;
    return text.mid(i);
}

// Drops a leading capitalised word only when a mark follows it directly: "Bob, see you" gives "see
// you", but "Bob see you" stays whole, as nothing there tells a name from the start of the
// sentence.
QString dropAddressedName(const QString &text)
{
    static const QString marks = QStringLiteral(",:;.-");
    if (text.isEmpty() || !text.at(0).isUpper() || !text.at(0).isLetter())
        return text;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isLetter())
        ++i;
    if (i >= text.size() || !marks.contains(text.at(i)))
        return text;
    while (i < text.size() && (marks.contains(text.at(i)) || text.at(i).isSpace()))
        ++i;
    return text.mid(i);
}

QString expandContractions(QString text)
{
    for (const auto &[contraction, expansion] : kContractions)
        text = replaceWords(QString::fromUtf8(contraction), QString::fromUtf8(expansion), text);
    return text;
}

// Finds a change of case in the first character alone. The rest must match exactly and the first
// characters must be equal once lowered, so "See you" against "see you" counts and "See you"
// against "Bee you" does not.
std::optional<Observation> firstCharacterChange(const QString &inserted, const QString &kept)
{
    const QStringList a = UnicodeText::characters(inserted);
    const QStringList b = UnicodeText::characters(kept);
    if (a.isEmpty() || b.isEmpty() || a.first() == b.first())
        return std::nullopt;
    if (a.mid(1) != b.mid(1) || a.first().toLower() != b.first().toLower())
        return std::nullopt;
    return UnicodeText::isLower(b.first()) ? Observation::loweredFirstCharacter : Observation::raisedFirstCharacter;
}

QList<Entry> recent(const QList<Entry> &entries, const QDateTime &now)
{
    QList<Entry> out;
    // An entry exactly maxAgeSeconds old is still kept, and so is one dated after `now`, since its
    // age comes out negative.
    for (const Entry &e : entries)
        if (e.at.secsTo(now) <= maxAgeSeconds)
            out.append(e);
    return out;
}

} // namespace

QList<Observation> allObservations()
{
    QList<Observation> out;
    for (const auto &info : kObservations)
        out.append(info.observation);
    return out;
}

Kind kind(Observation observation)
{
    return kObservations[int(observation)].kind;
}

QString rawValue(Observation observation)
{
    return QString::fromLatin1(kObservations[int(observation)].raw);
}

std::optional<Observation> observationFromRaw(const QString &raw)
{
    for (const auto &info : kObservations)
        if (raw == QLatin1String(info.raw))
            return info.observation;
    return std::nullopt;
}

QString name(Refusal refusal)
{
    switch (refusal) {
    case Refusal::unverified: return QStringLiteral("unverified");
    case Refusal::noApp: return QStringLiteral("noApp");
    case Refusal::rewritten: return QStringLiteral("rewritten");
    case Refusal::tooManyChanges: return QStringLiteral("tooManyChanges");
    case Refusal::nothingChanged: return QStringLiteral("nothingChanged");
    }
    return {};
}

QString normalise(const QString &text)
{
    QString out = text;
    out.replace(u'\u2019', u'\'').replace(u'\u2018', u'\'');
    return out.trimmed();
}

std::pair<QString, bool> greetingStripped(const QString &text)
{
    // Traced for "Hi Bob, see you": "hi" matches, the space after it goes, then "Bob, " goes as
    // the addressed name, and {"see you", true} is returned.
    for (const char *greeting : kGreetings) {
        const QString g = QString::fromLatin1(greeting);
        if (text.size() < g.size() || text.left(g.size()).toLower() != g)
            continue;
        if (text.size() == g.size())
            return {text, false};
        if (text.at(g.size()).isLetterOrNumber())
            continue; // "Hiking" holds no greeting
        const QString rest = dropAddressedName(dropOpeningPunctuation(text.mid(g.size()))).trimmed();
        // A text that is nothing but a greeting is its own content, so it is returned whole and
        // counts as not greeted.
        if (rest.isEmpty())
            return {text, false};
        return {rest, true};
    }
    return {text, false};
}

QString replaceWords(const QString &word, const QString &replacement, const QString &text)
{
    // An empty word is found at every position without moving `from` forward, so the loop below
    // would never end.
    if (word.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype end = at + word.size();
        const bool whole = (at == 0 || !isWordPart(text.at(at - 1)))
                           && (end >= text.size() || !isWordPart(text.at(end)));
        if (!whole) {
            // The match lies inside a longer word. Only its first character is copied and the
            // search resumes one further on, so a whole word that overlaps this match is still
            // found.
            out += text.mid(from, at + 1 - from);
            from = at + 1;
            continue;
        }
        QString r = replacement;
        // Carries the capital over from the matched text: "Don't go" becomes "Do not go".
        if (text.at(at).isUpper() && !r.isEmpty())
            r[0] = r.at(0).toUpper();
        out += text.mid(from, at - from) + r;
        from = end;
    }
    return out + text.mid(from);
}

Reading observe(const QString &appId, const QString &inserted, const QString &kept)
{
    Reading reading{appId, {}, false};
    QString i = normalise(inserted);
    QString k = normalise(kept);
    // With one side empty there is no style to compare, so the edit counts as rewritten; with both
    // empty it holds no change at all.
    if (i.isEmpty() || k.isEmpty()) {
        reading.rewritten = i != k;
        return reading;
    }
    const auto [strippedI, greetedI] = greetingStripped(i);
    const auto [strippedK, greetedK] = greetingStripped(k);
    // Only a greeting on one side is a change. When both sides have one, the texts stay whole, so
    // a different greeting or name shows up as a rewrite further down.
    if (greetedI != greetedK) {
        reading.observations.append(greetedI ? Observation::removedGreeting : Observation::addedGreeting);
        i = strippedI;
        k = strippedK;
    }
    // This runs before the period check, so "Great!" turned into "Great." yields two observations,
    // removedExclamation and addedTrailingPeriod, and record() refuses it with tooManyChanges.
    if (i.endsWith(u'!') != k.endsWith(u'!')) {
        reading.observations.append(i.endsWith(u'!') ? Observation::removedExclamation : Observation::addedExclamation);
        i = trimmedSuffix(i, u'!');
        k = trimmedSuffix(k, u'!');
    }
    if (endsWithPeriod(i) != endsWithPeriod(k)) {
        reading.observations.append(endsWithPeriod(i) ? Observation::droppedTrailingPeriod
                                                      : Observation::addedTrailingPeriod);
        i = trimmedSuffix(i, u'.');
        k = trimmedSuffix(k, u'.');
    }
    if (i != k) {
        const QString ei = expandContractions(i);
        const QString ek = expandContractions(k);
        // Both sides are expanded, so they meet whichever one held the short form. If they still
        // differ, the unexpanded texts go on to the next check.
        if (ei == ek) {
            const bool longer = UnicodeText::characters(k).size() >= UnicodeText::characters(i).size();
            reading.observations.append(longer ? Observation::expanded : Observation::contracted);
            i = ei;
            k = ek;
        }
    }
    bool same = i == k;
    if (!same) {
        if (const auto change = firstCharacterChange(i, k)) {
            reading.observations.append(*change);
            same = true;
        }
    }
    reading.rewritten = !same;
    return reading;
}

std::optional<Observation> winner(Kind kind, const QList<Entry> &entries)
{
    QMap<int, int> counts;
    int total = 0;
    for (const Entry &e : entries)
        if (StyleMemory::kind(e.observation) == kind) {
            ++counts[int(e.observation)];
            ++total;
        }
    // Three entries of the kind are the least that can decide anything.
    if (total < 3)
        return std::nullopt;
    // Three of four (0.75) wins and three of five (0.6) does not. A share of 0.7 is more than
    // half, so at most one observation can qualify and the map's order has no effect.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() >= 3 && double(it.value()) / total >= 0.7)
            return Observation(it.key());
    return std::nullopt;
}

std::optional<Refusal> Memory::record(const Reading &reading, bool verified, const QDateTime &now)
{
    if (!verified)
        return Refusal::unverified;
    if (reading.appId.isEmpty())
        return Refusal::noApp;
    if (reading.rewritten)
        return Refusal::rewritten;
    if (reading.observations.isEmpty())
        return Refusal::nothingChanged;
    if (reading.observations.size() > 1)
        return Refusal::tooManyChanges;
    // Reached only after the refusals above, so a refused edit never leaves an empty list behind
    // for its application.
    QList<Entry> &list = apps[reading.appId];
    list.append(Entry{reading.observations.first(), now});
    // Entries are appended in order of recording, so cutting from the front drops those recorded
    // first.
    if (list.size() > maxEntries)
        list.remove(0, list.size() - maxEntries);
    return std::nullopt;
}

void Memory::prune(const QDateTime &now)
{
    for (auto it = apps.begin(); it != apps.end();) {
        it.value() = recent(it.value(), now);
        // erase() already returns the next position, which is why the loop header does not advance
        // the iterator.
        it = it.value().isEmpty() ? apps.erase(it) : std::next(it);
    }
}

Preference Memory::preference(const QString &appId, const QDateTime &now) const
{
    Preference p;
    // Filters by age again, so the answer does not depend on prune() having run.
    const QList<Entry> entries = recent(apps.value(appId), now);
    if (entries.isEmpty())
        return p;
    // A winner of the opposite sense sets the field to false; without a winner the field keeps its
    // default.
    if (const auto w = winner(Kind::period, entries))
        p.dropsTrailingPeriod = *w == Observation::droppedTrailingPeriod;
    if (const auto w = winner(Kind::firstCharacter, entries))
        p.startsLowerCase = *w == Observation::loweredFirstCharacter;
    if (const auto w = winner(Kind::exclamation, entries))
        p.avoidsExclamation = *w == Observation::removedExclamation;
    return p;
}

QJsonObject Memory::toJson() const
{
    QJsonObject byApp;
    for (auto it = apps.begin(); it != apps.end(); ++it) {
        QJsonArray list;
        // Times are written in UTC with milliseconds, the same format fromJson() parses.
        for (const Entry &e : it.value())
            list.append(QJsonObject{{QStringLiteral("observation"), rawValue(e.observation)},
                                    {QStringLiteral("at"), e.at.toUTC().toString(Qt::ISODateWithMs)}});
        byApp.insert(it.key(), list);
    }
    return QJsonObject{{QStringLiteral("apps"), byApp}};
}

std::optional<Memory> Memory::fromJson(const QJsonObject &object)
{
    const QJsonValue apps = object.value(QStringLiteral("apps"));
    if (!apps.isObject())
        return std::nullopt;
    Memory memory;
    const QJsonObject byApp = apps.toObject();
    for (auto it = byApp.begin(); it != byApp.end(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QList<Entry> list;
        for (const QJsonValue &v : it.value().toArray()) {
            const QJsonObject o = v.toObject();
            const auto observation = observationFromRaw(o.value(QStringLiteral("observation")).toString());
            const QDateTime at = QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
            // A single bad entry rejects the whole object instead of loading part of it. A value
            // that is not an object was read as an empty one above and is caught here.
            if (!v.isObject() || !observation || !at.isValid())
                return std::nullopt;
            list.append(Entry{*observation, at});
        }
        memory.apps.insert(it.key(), list);
    }
    return memory;
}

} // namespace Velto::StyleMemory
