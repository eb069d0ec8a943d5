/*
 * Learns which letters the user wants in an application or on a site, and keeps the rules that
 * follow. The constructor loads rules, votes and asked keys from the defaults; after that the
 * methods work on the copies in memory, and changes other than setRules() write back the part they
 * touched. Votes and asked keys are filed under Destination::ruleKey(), which has the same form as
 * a rule's id, so the three can be matched. The usual path is vote() until it returns true,
 * offered() once the question is shown, then setLetters() if the user accepts.
 */
#include "Models/Dictation/OutputRuleStore.h"

#include "Platform/UserDefaults.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

#include <algorithm>

namespace Velto {

namespace {
const QString kRules = QStringLiteral("dictationRules");
const QString kVotes = QStringLiteral("dictationRuleVotes");
const QString kAsked = QStringLiteral("dictationRuleAsked");

// The votes as a whole, or nullopt when any entry is not a map of letters to
// whole counts.
std::optional<QMap<QString, QMap<QString, int>>> readVotes(const Platform::StringMap &stored)
{
    QMap<QString, QMap<QString, int>> votes;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QJsonDocument doc = QJsonDocument::fromJson(it.value().toUtf8());
        if (!doc.isObject())
            return std::nullopt;
        QMap<QString, int> counts;
        const QJsonObject o = doc.object();
        for (auto c = o.begin(); c != o.end(); ++c) {
            const double v = c.value().toDouble(-1);
            // A value that is not a number is refused, as is a negative one, a fraction or one too
            // large for an int: 2.5 truncates to 2 and no longer equals itself. One bad count
            // rejects the votes of all destinations, not just its own.
            if (!c.value().isDouble() || v < 0 || v != double(qint64(v)) || v > 2147483647.0)
                return std::nullopt;
            counts.insert(c.key(), int(v));
        }
        votes.insert(it.key(), counts);
    }
    return votes;
}
} // namespace

OutputRuleStore::OutputRuleStore(Platform::UserDefaults *store, QObject *parent) : QObject(parent), m_store(store)
{
    // Without a store the object still works, but starts empty and keeps its rules and votes in
    // memory only.
    if (!store)
        return;
    // Data that cannot be decoded counts as no rules at all; decode() does not return a partial
    // list.
    if (const auto data = store->dataValue(kRules))
        m_rules = OutputRule::decode(*data).value_or(QList<OutputRule>{});
    if (const auto stored = store->stringMapValue(kVotes))
        m_votes = readVotes(*stored).value_or(QMap<QString, QMap<QString, int>>{});
    if (const auto asked = store->stringListValue(kAsked))
        m_asked = QSet<QString>(asked->begin(), asked->end());
}

void OutputRuleStore::setRules(const QList<OutputRule> &rules)
{
    Q_ASSERT(QThread::currentThread() == thread());
    assign(rules);
}

void OutputRuleStore::assign(QList<OutputRule> rules)
{
    // An unchanged list stops here, so observers are not told about an edit that had no effect.
    // The callers that save do so regardless.
    if (rules == m_rules)
        return;
    m_rules = std::move(rules);
    emit rulesChanged();
}

// Picks the letters with the most votes, then drops them if the user was already asked about this
// destination or has a rule that says the same. It changes nothing, so it may be called
// repeatedly.
std::optional<DictationLanguages::Writing> OutputRuleStore::offer(const Destination &destination) const
{
    const QString key = destination.ruleKey();
    if (m_asked.contains(key))
        return std::nullopt;
    const auto entry = m_votes.constFind(key);
    if (entry == m_votes.constEnd())
        return std::nullopt;
    QString best;
    int bestCount = -1;
    // The map is walked in ascending key order and only a higher count replaces the best, so in a
    // tie the key that sorts first wins.
    for (auto it = entry->begin(); it != entry->end(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    // A single vote is not enough. With one vote for latin and two for native, native wins with 2
    // and passes.
    if (bestCount < 2)
        return std::nullopt;
    const auto letters = DictationLanguages::writingFromRaw(best);
    if (!letters)
        return std::nullopt;
    // An existing rule blocks the offer only when its letters equal the winner. A rule with other
    // letters, or with none set, still lets the offer through.
    for (const OutputRule &r : m_rules)
        if (r.id() == key)
            return r.letters == letters ? std::nullopt : letters;
    return letters;
}

void OutputRuleStore::offered(const Destination &destination)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_asked.insert(destination.ruleKey());
    saveAsked();
}

// Does not mark the destination as asked, so further votes can return true again until offered()
// or setLetters() records it.
bool OutputRuleStore::vote(Writing letters, const Destination &destination)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Both lookups create missing entries, the count starting at 0, so a first vote gives 1.
    m_votes[destination.ruleKey()][DictationLanguages::rawValue(letters)] += 1;
    saveVotes();
    return offer(destination).has_value();
}

// Updates the letters of the destination's rule and leaves its style alone, or appends a new rule
// without a style. The destination is then marked as asked, so later votes for it bring no offer.
void OutputRuleStore::setLetters(Writing letters, const Destination &destination)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const Destination::Place p = destination.place();
    QList<OutputRule> rules = m_rules;
    auto it = std::find_if(rules.begin(), rules.end(),
                           [&](const OutputRule &r) { return r.place == p.place && r.key == p.key; });
    if (it != rules.end())
        it->letters = letters;
    else
        rules.append(OutputRule{p.place, p.key, p.name, letters, std::nullopt});
    // assign() must come before save(), because save() encodes m_rules and not the local copy.
    assign(rules);
    save();
    m_asked.insert(destination.ruleKey());
    saveAsked();
}

void OutputRuleStore::setLetters(std::optional<Writing> letters, const QString &id)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QList<OutputRule> rules = m_rules;
    auto it = std::find_if(rules.begin(), rules.end(), [&](const OutputRule &r) { return r.id() == id; });
    // An unknown id is ignored: no rule is created, no signal sent and nothing written.
    if (it == rules.end())
        return;
    it->letters = letters;
    assign(rules);
    save();
}

void OutputRuleStore::setStyle(std::optional<OutputRule::Style> style, const QString &id)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QList<OutputRule> rules = m_rules;
    auto it = std::find_if(rules.begin(), rules.end(), [&](const OutputRule &r) { return r.id() == id; });
    if (it == rules.end())
        return;
    it->style = style;
    assign(rules);
    save();
}

void OutputRuleStore::addApp(const QString &appId, const QString &name, std::optional<Writing> letters,
                             std::optional<OutputRule::Style> style)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // An existing rule is left as it is, even when the letters or style passed in differ from it.
    for (const OutputRule &r : m_rules)
        if (r.place == QLatin1String("app") && r.key == appId)
            return;
    QList<OutputRule> rules = m_rules;
    rules.append(OutputRule{QStringLiteral("app"), appId, name, letters, style});
    assign(rules);
    save();
}

void OutputRuleStore::remove(const QString &id)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QList<OutputRule> rules = m_rules;
    rules.removeIf([&](const OutputRule &r) { return r.id() == id; });
    assign(rules);
    save();
}

void OutputRuleStore::save()
{
    // m_store is a QPointer and turns null when the defaults object is destroyed, so a late save
    // becomes a no-op.
    if (m_store)
        m_store->set(kRules, OutputRule::encode(m_rules));
}

void OutputRuleStore::saveVotes()
{
    if (!m_store)
        return;
    Platform::StringMap stored;
    for (auto it = m_votes.begin(); it != m_votes.end(); ++it) {
        QJsonObject counts;
        for (auto c = it->begin(); c != it->end(); ++c)
            counts.insert(c.key(), c.value());
        stored.insert(it.key(), QString::fromUtf8(QJsonDocument(counts).toJson(QJsonDocument::Compact)));
    }
    m_store->set(kVotes, stored);
}

void OutputRuleStore::saveAsked()
{
    if (!m_store)
        return;
    QStringList asked(m_asked.begin(), m_asked.end());
    // A QSet has no fixed order; sorting makes the stored list the same for the same keys.
    asked.sort();
    m_store->set(kAsked, asked);
}

} // namespace Velto

#include "moc_OutputRuleStore.cpp"
