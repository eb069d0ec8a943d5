/*
 * Turns a user's edits of dictated text into lessons, in stages that a caller chains: words()
 * splits the typed and the kept text, candidates() or alignedCandidates() finds short stretches
 * replaced by one word, verdict() judges a stretch, and merge() sorts the accepted verdicts
 * against what is already known. verdict() leans on meaningChange() to refuse edits that say
 * something else and on soundsAlike() to keep only plausible mishearings. The word sets are built
 * once and then only read. The one buffer that outlives a call is the per-thread table in
 * alignedCandidates(), whose old contents are not relied on.
 */
#include "Features/Dictation/Records/AutoLearn.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <ostream>
#include <vector>

namespace Velto::AutoLearn {

namespace {

using UnicodeText::characters;

// Entries must be lower-case ASCII: the lookups pass text that has gone through lowered(), so a
// capital letter here could not be matched.
QSet<QString> setOf(std::initializer_list<const char *> words)
{
    QSet<QString> out;
    for (const char *w : words)
        out.insert(QString::fromLatin1(w));
    return out;
}

// Built once on first use; C++ makes that first use safe from any thread.
const QSet<QString> &numberWords()
{
    static const QSet<QString> set =
        setOf({"zero",    "one",       "two",      "three",    "four",    "five",     "six",      "seven",
               "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen", "fourteen", "fifteen",
               "sixteen", "seventeen", "eighteen", "nineteen", "twenty",  "thirty",   "forty",    "fifty",
               "sixty",   "seventy",   "eighty",   "ninety",   "hundred", "thousand", "million",  "billion",
               "half",    "quarter",   "first",    "second",   "third",   "fourth",   "fifth",    "tenth"});
    return set;
}

// Contractions are listed without their apostrophe, as in "dont"; the forms with one are caught by
// endsWithNt(), which meaningChange() asks alongside this set.
const QSet<QString> &negations()
{
    static const QSet<QString> set =
        setOf({"no",     "not",      "none",    "never",   "nor",   "nothing", "nobody", "cannot",
               "cant",   "dont",     "doesnt",  "didnt",   "wont",  "isnt",    "arent",  "wasnt",
               "werent", "shouldnt", "wouldnt", "couldnt", "hasnt", "havent",  "without"});
    return set;
}

const QSet<QString> &weekdays()
{
    static const QSet<QString> set =
        setOf({"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "mon", "tue", "tues",
               "wed", "thu", "thur", "thurs", "fri", "sat", "sun"});
    return set;
}

const QSet<QString> &months()
{
    static const QSet<QString> set =
        setOf({"january",   "february", "march",    "april",    "may",  "june", "july", "august",
               "september", "october",  "november", "december", "jan",  "feb",  "mar",  "apr",
               "jun",       "jul",      "aug",      "sep",      "sept", "oct",  "nov",  "dec"});
    return set;
}

// Entries of one or two letters matter only to direct callers of meaningChange(), because
// verdict() refuses such short words before it gets there.
const QSet<QString> &pronouns()
{
    static const QSet<QString> set =
        setOf({"he", "him", "his", "she",  "her", "hers", "they",  "them", "their", "theirs", "it",  "its",
               "we", "us",  "our", "ours", "you", "your", "yours", "i",    "me",    "my",     "mine"});
    return set;
}

// verdict() uses this set in three ways: a case-only change of such a word is refused, a change
// from one such word to another is refused, and a change from one to a rarer word teaches only the
// rarer word.
const QSet<QString> &commonWords()
{
    static const QSet<QString> set = setOf(
        {"about",  "after",  "again",   "all",   "also",   "always", "and",   "any",    "are",   "around", "ask",
         "back",   "bad",    "because", "been",  "before", "being",  "best",  "better", "big",   "but",    "call",
         "came",   "can",    "come",    "could", "day",    "did",    "does",  "done",   "down",  "each",   "even",
         "ever",   "every",  "few",     "find",  "first",  "for",    "from",  "get",    "give",  "going",  "good",
         "got",    "great",  "had",     "has",   "have",   "help",   "her",   "here",   "him",   "his",    "how",
         "into",   "its",    "just",    "keep",  "kind",   "know",   "last",  "least",  "left",  "less",   "let",
         "like",   "little", "long",    "look",  "lot",    "made",   "make",  "many",   "may",   "mean",   "might",
         "more",   "most",   "much",    "must",  "need",   "never",  "new",   "next",   "not",   "now",    "off",
         "often",  "once",   "one",     "only",  "open",   "other",  "our",   "out",    "over",  "own",    "part",
         "people", "place",  "put",     "right", "said",   "same",   "say",   "see",    "send",  "set",    "she",
         "should", "since",  "some",    "still", "such",   "take",   "tell",  "than",   "that",  "the",    "their",
         "them",   "then",   "there",   "these", "they",   "thing",  "think", "this",   "those", "though", "through",
         "time",   "today",  "too",     "under", "until",  "use",    "used",  "very",   "want",  "was",    "way",
         "well",   "were",   "what",    "when",  "where",  "which",  "while", "who",    "why",   "will",   "with",
         "work",   "would",  "year",    "yes",   "yet",    "you",    "your"});
    return set;
}

// Common given names, English and Indian. A change of one of these into a
// rarer spelling teaches the word, never a pair that would rewrite the name.
const QSet<QString> &commonNames()
{
    static const QSet<QString> set = setOf(
        {"james",  "john",      "robert", "michael", "william", "david",  "richard", "joseph", "thomas",   "charles",
         "daniel", "matthew",   "andrew", "george",  "paul",    "steven", "peter",   "mary",   "patricia", "jennifer",
         "linda",  "elizabeth", "sarah",  "susan",   "jessica", "karen",  "emma",    "olivia", "sophie",   "emily",
         "anna",   "laura",     "kate",   "lucy",    "rahul",   "amit",   "priya",   "anjali", "ravi",     "arjun",
         "vijay",  "sanjay",    "deepak", "suresh",  "ramesh",  "anita",  "sunita",  "pooja",  "neha",     "rohit",
         "vikram", "kiran",     "arun",   "sunil",   "ajay",    "aditya", "divya"});
    return set;
}

// CR LF counts as two breaks here. words() then sees an empty line between them, which yields no
// word.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// True for empty text. In ASCII text each UTF-16 unit is one user-perceived character, except that
// CR LF together form one; callers that count characters have to handle that pair themselves.
bool isAscii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The token without its leading and trailing characters that are neither
// letters nor numbers. ASCII tokens (the usual case) skip the grapheme split.
QString coreOf(QStringView token)
{
    if (isAscii(token)) {
        // Trimming stops at the first letter or number from each side, so inner marks survive:
        // "(don't)," becomes "don't". A token such as "--" ends with from == to and gives an empty
        // core.
        qsizetype from = 0, to = token.size();
        while (from < to && !token[from].isLetterOrNumber())
            ++from;
        while (to > from && !token[to - 1].isLetterOrNumber())
            --to;
        return token.mid(from, to - from).toString();
    }
    // Whole clusters are tested here. Testing single UTF-16 units would strip a trailing combining
    // mark from its letter and would trim away letters stored as surrogate pairs.
    const QStringList chars = characters(token.toString());
    qsizetype from = 0, to = chars.size();
    while (from < to && !UnicodeText::isLetterOrNumber(chars[from]))
        ++from;
    while (to > from && !UnicodeText::isLetterOrNumber(chars[to - 1]))
        --to;
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += chars[i];
    return out;
}

// Closing quotes and brackets are stepped over first, so a token like done.") still counts as a
// sentence end. A token made only of such closers does not.
bool endsSentence(QStringView token)
{
    qsizetype end = token.size();
    while (end > 0
           && (token[end - 1] == u'"' || token[end - 1] == u')' || token[end - 1] == u']' || token[end - 1] == u'\''))
        --end;
    if (end == 0)
        return false;
    const QChar last = token[end - 1];
    return last == u'.' || last == u'!' || last == u'?';
}

// The range is clamped to the list, so callers can ask for two words of context at either edge:
// from -2 to 0 simply gives an empty list.
QStringList cores(const QList<Word> &list, qsizetype from, qsizetype to)
{
    QStringList out;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, list.size()); ++i)
        out << list[i].core;
    return out;
}

QStringList spaceWords(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// Expects lower-case input and the straight apostrophe.
bool endsWithNt(const QString &word)
{
    return word.endsWith(QLatin1String("n't"));
}

// True for empty text. One digit is enough to make it false, which sends soundsAlike() down its
// stricter path without sound keys.
bool isAsciiLetters(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    });
}

// The consonant class of a lower-case ASCII letter (American Soundex), or
// 0 for a character without one.
char codeOf(char32_t c)
{
    switch (c) {
    case U'b':
    case U'f':
    case U'p':
    case U'v': return '1';
    case U'c':
    case U'g':
    case U'j':
    case U'k':
    case U'q':
    case U's':
    case U'x':
    case U'z': return '2';
    case U'd':
    case U't': return '3';
    case U'l': return '4';
    case U'm':
    case U'n': return '5';
    case U'r': return '6';
    // Vowels, h, w and y end up here together with everything that is not a lower-case ASCII
    // letter; key() skips them all after the onset.
    default: return 0;
    }
}

// Reduces a word's first character to a class, so that words starting with related sounds can be
// compared: c and k both give "2", p and f both give "1", and all five vowels share "v". Expects a
// lower-case character.
QString onsetCode(const QString &character)
{
    const char32_t c = UnicodeText::firstScalar(character);
    // The size is in UTF-16 units, so a letter followed by a combining mark is not classed by its
    // base letter; it is returned whole and equals only itself.
    if (character.size() == 1) {
        if (const char code = codeOf(c))
            return QString(QChar::fromLatin1(code));
        switch (c) {
        case U'a':
        case U'e':
        case U'i':
        case U'o':
        case U'u': return QStringLiteral("v");
        case U'h':
        case U'w':
        case U'y': return QStringLiteral("7");
        default: break;
        }
    }
    return character;
}

template <typename T>
int levenshtein(const std::vector<T> &a, const std::vector<T> &b)
{
    if (a.empty())
        return int(b.size());
    if (b.empty())
        return int(a.size());
    // A single row replaces the full table. Before pass i, row[j] is the distance between the
    // first i - 1 items of a and the first j items of b; after the pass it covers the first i
    // items.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value must be saved before the cell is overwritten: it is the deletion
            // source for this cell and becomes the diagonal for the next one.
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool equalIgnoringCase(const QString &a, const QString &b)
{
    return a == b || lowered(a) == lowered(b);
}

} // namespace

QString lowered(const QString &text)
{
    // QString::toLower applies the Unicode default case mapping; unlike
    // QLocale::toLower it never takes the Turkish or Lithuanian rules.
    return text.toLower();
}

qsizetype length(const QString &text)
{
    // CR LF is the one ASCII sequence that forms a single cluster, so text containing it has to be
    // counted the slow way.
    if (isAscii(text) && !text.contains(QLatin1String("\r\n")))
        return text.size();
    return characters(text).size();
}

// Cuts between clusters, so an accent or a surrogate pair is not separated from its character. A
// count of zero or less gives an empty string, and shorter text comes back unchanged.
QString prefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    const QStringList chars = characters(text);
    if (chars.size() <= count)
        return text;
    QString out;
    for (qsizetype i = 0; i < count; ++i)
        out += chars[i];
    return out;
}

// Walks the text line by line and token by token, carrying a flag that says whether the next word
// opens a sentence. "Hi there. Ok" gives Hi (true), there (false), Ok (true).
QList<Word> words(const QString &text)
{
    QList<Word> out;
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    while (lineStart < n) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < n && !isLineBreak(text[lineEnd]))
            ++lineEnd;
        bool flag = true; // every line starts a sentence
        qsizetype i = lineStart;
        while (i < lineEnd) {
            while (i < lineEnd && text[i].isSpace())
                ++i;
            const qsizetype tokenStart = i;
            while (i < lineEnd && !text[i].isSpace())
                ++i;
            // Reached when only white space was left on the line.
            if (i == tokenStart)
                break;
            const QStringView token = QStringView(text).mid(tokenStart, i - tokenStart);
            const QString core = coreOf(token);
            // Asked of the whole token, because the core has already lost its final punctuation.
            const bool ends = endsSentence(token);
            if (!core.isEmpty()) {
                // The word takes the flag left by what came before it; only then does its own
                // ending decide the flag for the next word. Swapping the two would mark the last
                // word of a sentence as its start.
                out.append(Word{core, flag});
                flag = ends;
            } else if (ends) {
                // A token of bare punctuation can end a sentence, as in "wait ...". One that does
                // not, such as a dash, leaves the flag alone, so in "Yes. - maybe" the word maybe
                // still starts a sentence.
                flag = true;
            }
        }
        lineStart = lineEnd + 1;
    }
    return out;
}

// Strips the words both texts share at the front and at the back and looks at what is left. "the
// sema for blocks" edited to "the semaphore blocks" has one shared word on each side, leaving
// "sema for" against "semaphore". Words are compared with case, so a change of capitals is a
// change too.
QList<Candidate> candidates(const QString &typed, const QString &kept)
{
    const QList<Word> t = words(typed);
    const QList<Word> k = words(kept);
    if (t.isEmpty() || k.isEmpty())
        return {};
    const qsizetype shorter = std::min(t.size(), k.size());
    qsizetype prefixCount = 0;
    while (prefixCount < shorter && t[prefixCount].core == k[prefixCount].core)
        ++prefixCount;
    qsizetype suffixCount = 0;
    // The limit keeps the suffix from reusing words already counted in the prefix. For "very very
    // good" cut to "very good" the prefix is 1 and the suffix stops at 1; without the limit it
    // would reach 2 and the kept middle would be -1.
    while (suffixCount < shorter - prefixCount
           && t[t.size() - 1 - suffixCount].core == k[k.size() - 1 - suffixCount].core)
        ++suffixCount;
    const qsizetype typedMiddle = t.size() - prefixCount - suffixCount;
    const qsizetype keptMiddle = k.size() - prefixCount - suffixCount;
    // A kept middle of 0 is a deletion and a typed middle of 0 an insertion; neither is a
    // correction. Two edits far apart also fail here, since everything between them counts as
    // middle. Passing this test is what makes the indexing by prefixCount below valid.
    if (typedMiddle < 1 || typedMiddle > 3 || keptMiddle != 1)
        return {};
    Candidate c;
    c.typed = cores(t, prefixCount, prefixCount + typedMiddle).join(u' ');
    c.kept = k[prefixCount].core;
    c.before = cores(k, prefixCount - 2, prefixCount);
    c.after = cores(k, prefixCount + 1, prefixCount + 3);
    c.sentenceStart = t[prefixCount].startsSentence;
    return {c};
}

// Unlike candidates(), this finds several separate edits in one text. It aligns both word lists by
// their longest common subsequence and treats each gap between matched words as one changed
// region.
QList<Candidate> alignedCandidates(const QString &typed, const QString &kept, int max)
{
    const QList<Word> t = words(typed);
    const QList<Word> k = words(kept);
    const qsizetype n = t.size(), m = k.size();
    if (n == 0 || m == 0 || n * m > maxTableSize)
        return {};

    // Words as small integers, so the table compares numbers, not strings.
    QHash<QString, int> ids;
    ids.reserve(n + m);
    std::vector<int> a(static_cast<size_t>(n)), b(static_cast<size_t>(m));
    for (qsizetype i = 0; i < n; ++i) {
        auto it = ids.constFind(t[i].core);
        if (it == ids.constEnd())
            it = ids.insert(t[i].core, int(ids.size()));
        a[size_t(i)] = it.value();
    }
    for (qsizetype j = 0; j < m; ++j) {
        auto it = ids.constFind(k[j].core);
        // Typed words are numbered from 0, so -1 marks a kept word that equals no typed word.
        b[size_t(j)] = it != ids.constEnd() ? it.value() : -1;
    }

    // Longest common subsequence over suffixes. It never exceeds the shorter
    // list, at most sqrt(400,000) < 65,536 words, so 16 bits hold it.
    // Each thread keeps its table between calls: a fresh 800 KB block costs
    // more in page faults and zeroing than the whole fill. Only the last row
    // and column need zeros; every other cell is written before it is read.
    const size_t width = size_t(m) + 1;
    thread_local std::vector<quint16> storage;
    if (storage.size() < (size_t(n) + 1) * width)
        storage.resize((size_t(n) + 1) * width);
    // Taken after the resize, which may move the storage. The row width differs from call to call,
    // so values left by an earlier call mean nothing here.
    quint16 *const table = storage.data();
    std::fill_n(table + size_t(n) * width, width, quint16(0));
    for (qsizetype i = 0; i < n; ++i)
        table[size_t(i) * width + size_t(m)] = 0;
    // Cell (i, j) holds the length of the longest common subsequence of the typed words from i on
    // and the kept words from j on. It needs the cells below and to the right, hence the backward
    // order, and this lets the walk that follows run forwards from the start of both texts.
    for (qsizetype i = n - 1; i >= 0; --i) {
        quint16 *row = table + size_t(i) * width;
        const quint16 *next = row + width;
        const int ai = a[size_t(i)];
        for (qsizetype j = m - 1; j >= 0; --j)
            row[j] = ai == b[size_t(j)] ? quint16(next[j + 1] + 1) : std::max(next[j], row[j + 1]);
    }
    const auto at = [&](qsizetype i, qsizetype j) { return table[size_t(i) * width + size_t(j)]; };

    struct Match {
        qsizetype i, j;
    };
    std::vector<Match> matches;
    // Equal words are always paired; otherwise the walk steps to the side whose remainder still
    // has the longer match. On a tie it skips the typed word, so the same input gives the same
    // alignment each time.
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (a[size_t(i)] == b[size_t(j)]) {
            matches.push_back({i, j});
            ++i;
            ++j;
        } else if (at(i + 1, j) < at(i, j + 1)) {
            ++j;
        } else {
            ++i;
        }
    }
    // A match just past both ends, paired with the start value {-1, -1} of `previous`, lets the
    // loop below produce the regions before the first and after the last real match without
    // special cases.
    matches.push_back({n, m});

    struct Region {
        qsizetype typedFrom, typedTo, keptFrom, keptTo;
    };
    std::vector<Region> regions;
    Match previous{-1, -1};
    for (const Match &match : matches) {
        // Both ranges are half-open. With matches (0, 0) and (3, 2) the region is typed words 1 to
        // 3 and kept words 1 to 2, that is two typed words replaced by one kept word.
        const Region r{previous.i + 1, match.i, previous.j + 1, match.j};
        if (r.typedTo > r.typedFrom || r.keptTo > r.keptFrom)
            regions.push_back(r);
        previous = match;
    }
    // Words only added at the very start or the very end are not corrections.
    if (!regions.empty() && regions.front().typedTo == regions.front().typedFrom && regions.front().keptFrom == 0)
        regions.erase(regions.begin());
    // The erase above may have removed the only region, and back() on an empty vector is
    // undefined.
    if (regions.empty())
        return {};
    if (regions.back().typedTo == regions.back().typedFrom && regions.back().keptTo == m)
        regions.pop_back();
    // Counted after the additions at the two ends are dropped, but insertions and deletions
    // elsewhere still count, even though they can give no candidate.
    if (regions.size() > size_t(maxRegions))
        return {};

    QList<Candidate> out;
    for (const Region &r : regions) {
        // Only accepted regions count towards `max`; regions of the wrong shape do not use it up.
        // Zero or less gives no candidates.
        if (out.size() >= max)
            break;
        const qsizetype typedCount = r.typedTo - r.typedFrom;
        if (r.keptTo - r.keptFrom != 1 || typedCount < 1 || typedCount > 3)
            continue;
        Candidate c;
        c.typed = cores(t, r.typedFrom, r.typedTo).join(u' ');
        c.kept = k[r.keptFrom].core;
        // Context comes from the kept text, so it can include a word that is itself the result of
        // a neighbouring correction.
        c.before = cores(k, r.keptFrom - 2, r.keptFrom);
        c.after = cores(k, r.keptFrom + 1, r.keptFrom + 3);
        c.sentenceStart = t[r.typedFrom].startsSentence;
        out.append(c);
    }
    return out;
}

std::optional<QString> meaningChange(const QString &typed, const QString &kept)
{
    QStringList typedWords;
    for (const QString &w : spaceWords(typed))
        typedWords << lowered(w);
    const QString joined = typedWords.join(u' ');
    const QString k = lowered(kept);

    const bool numbers = numberWords().contains(k)
                         || std::any_of(typedWords.cbegin(), typedWords.cend(),
                                        [](const QString &w) { return numberWords().contains(w); });
    // One number word on either side is enough, so both "two" to "too" and "too" to "two" are
    // refused. The comparison lets a change of case alone pass.
    if (numbers && joined != k)
        return QStringLiteral("number");
    const bool typedNegative = std::any_of(typedWords.cbegin(), typedWords.cend(),
                                           [](const QString &w) { return negations().contains(w) || endsWithNt(w); });
    const bool keptNegative = negations().contains(k) || endsWithNt(k);
    // Only a switch between negative and not negative counts: "can" to "can't" is refused, while
    // "dont" to "don't" is negative on both sides and passes.
    if (typedNegative != keptNegative)
        return QStringLiteral("negation");
    // The joined text can match only when a single word was typed. Equal words would match as
    // well, as would "mon" and "monday"; verdict() deals with case-only changes before it calls
    // this function.
    if (weekdays().contains(joined) && weekdays().contains(k))
        return QStringLiteral("weekday");
    if (months().contains(joined) && months().contains(k))
        return QStringLiteral("month");
    if (pronouns().contains(joined) && pronouns().contains(k))
        return QStringLiteral("pronoun");
    return std::nullopt;
}

// The checks run in a fixed order and the first that applies decides, so the reason in a refusal
// depends on that order. The case-only branch has to come before meaningChange(), which would
// otherwise refuse "april" to "April" as a change of month.
Verdict verdict(const Candidate &candidate)
{
    const QString typed = candidate.typed.trimmed();
    const QString kept = candidate.kept.trimmed();
    if (typed.isEmpty() || kept.isEmpty())
        return Verdict::reject(QStringLiteral("empty"));
    if (typed == kept)
        return Verdict::reject(QStringLiteral("identical"));
    if (length(typed) < 3 || length(kept) < 3)
        return Verdict::reject(QStringLiteral("too-short"));
    const auto hasNumber = [](const QString &s) {
        const QStringList chars = characters(s);
        return std::any_of(chars.cbegin(), chars.cend(), [](const QString &c) { return UnicodeText::isNumber(c); });
    };
    // Refuses when digits appear on one side only. Numbers written as words are left to
    // meaningChange().
    if (hasNumber(typed) != hasNumber(kept))
        return Verdict::reject(QStringLiteral("digit"));
    const QString typedLower = lowered(typed);
    const QString keptLower = lowered(kept);
    if (typedLower == keptLower) {
        const QStringList chars = characters(typed);
        // Only the first character is raised, and mid() skips its full length in UTF-16 units.
        // "paris" to "Paris" is refused where a sentence starts, since any word is capitalised
        // there, but is learned in the middle of one.
        const QString capitalised = chars.front().toUpper() + typed.mid(chars.front().size());
        if (candidate.sentenceStart && kept == capitalised)
            return Verdict::reject(QStringLiteral("sentence-case"));
        if (commonWords().contains(typedLower))
            return Verdict::reject(QStringLiteral("common"));
        return Verdict::learnSpelling(typed, kept);
    }
    if (const std::optional<QString> reason = meaningChange(typed, kept))
        return Verdict::reject(*reason);
    const qsizetype typedWordCount = spaceWords(typed).size();
    // Swaps between two everyday words, such as "then" to "than", depend on the sentence; a fixed
    // pair would break the places where the typed word was right.
    if (typedWordCount == 1 && commonWords().contains(typedLower) && commonWords().contains(keptLower))
        return Verdict::reject(QStringLiteral("common"));
    if (!soundsAlike(typed, kept))
        return Verdict::reject(QStringLiteral("not-phonetic"));
    // Several typed words are learned as a phrase without looking up its parts, so "sema for" can
    // become "semaphore" although "for" is a common word.
    if (typedWordCount >= 2)
        return Verdict::learnSpelling(typed, kept);
    // A pair would rewrite the everyday word wherever it is meant. "call" to "kale" sounds alike,
    // so only the word "kale" is learned.
    if (commonWords().contains(typedLower) || commonNames().contains(typedLower))
        return Verdict::learnWord(kept);
    return Verdict::learnSpelling(typed, kept);
}

// Works on copies of the known lists and adds each accepted lesson to them, so a later verdict is
// also checked against earlier ones of the same call. Where two disagree, the first wins.
Merged merge(const QList<Verdict> &verdicts, const Existing &existing)
{
    QList<ReplacementPair> knownPairs = existing.pairs;
    QStringList knownTerms = existing.terms;
    Merged out;
    for (const Verdict &v : verdicts) {
        switch (v.kind) {
        case Verdict::Kind::LearnSpelling: {
            const QString from = v.first.trimmed();
            const QString to = v.second.trimmed();
            const QString lesson = from + QStringLiteral(" to ") + to;
            if (from.isEmpty() || to.isEmpty() || from == to) {
                out.skipped.append({lesson, QStringLiteral("invalid")});
                break;
            }
            // A source text may have only one replacement, ignoring case. A known pair with the
            // same target is reported as "exists", even if the capitals differ; any other target
            // is a "conflict".
            const auto same = std::find_if(knownPairs.cbegin(), knownPairs.cend(),
                                           [&](const ReplacementPair &p) { return equalIgnoringCase(p.from, from); });
            if (same != knownPairs.cend()) {
                out.skipped.append(
                    {lesson, equalIgnoringCase(same->to, to) ? QStringLiteral("exists") : QStringLiteral("conflict")});
                break;
            }
            // A pair that changes only case has to skip both checks below: containsWord() ignores
            // case, so the source would always be found in its own target.
            if (lowered(from) != lowered(to)) {
                // With "mail" to "e-mail" the result still contains the source as a whole word, so
                // applying the pair to its own output would add the prefix again.
                if (containsWord(from, to)) {
                    out.skipped.append({lesson, QStringLiteral("doubling")});
                    break;
                }
                // Refuses a source that a known pair produces: with "a1 to b1" known, "b1 to c1"
                // would pick up that pair's output and turn one replacement into two.
                const bool feeds = std::any_of(knownPairs.cbegin(), knownPairs.cend(),
                                               [&](const ReplacementPair &p) { return containsWord(from, p.to); });
                if (feeds) {
                    out.skipped.append({lesson, QStringLiteral("chain")});
                    break;
                }
            }
            knownPairs.append(ReplacementPair{from, to});
            out.pairs.append(ReplacementPair{from, to});
            break;
        }
        case Verdict::Kind::LearnWord: {
            const QString word = v.first.trimmed();
            if (word.isEmpty()) {
                out.skipped.append({v.first, QStringLiteral("invalid")});
                break;
            }
            const bool known = std::any_of(knownTerms.cbegin(), knownTerms.cend(),
                                           [&](const QString &t) { return equalIgnoringCase(t, word); });
            if (known) {
                out.skipped.append({word, QStringLiteral("exists")});
                break;
            }
            knownTerms.append(word);
            out.terms.append(word);
            break;
        }
        // Refusals leave no entry in `skipped`, which reports only lessons that were accepted and
        // then not taken.
        case Verdict::Kind::Reject: break;
        }
    }
    return out;
}

// Spaces go too, so "sema for" becomes "semafor" and can be compared with a single word.
QString letters(const QString &text)
{
    const QString lower = lowered(text);
    if (isAscii(lower)) {
        QString out;
        for (QChar c : lower)
            if (c.isLetterOrNumber())
                out += c;
        return out;
    }
    QString out;
    for (const QString &c : characters(lower))
        if (UnicodeText::isLetterOrNumber(c))
            out += c;
    return out;
}

// Like Soundex, but with a class for the onset instead of the letter and with no fixed length.
// "semafor" and "semaphore" both give "2516": s, m, f or p, and r, with the vowels and the h
// passed over.
QString key(const QString &text)
{
    const QStringList chars = characters(lowered(text));
    QStringList taken;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // "gh" after the first character is silent: night sounds like nit.
        if (chars.size() >= 3 && i >= 2 && chars[i] == u"h" && chars[i - 1] == u"g") {
            // The g was added in the previous step and has to go together with the h. In "ghost"
            // the h is the second character, so the g stays and sounds.
            taken.removeLast();
            continue;
        }
        taken << chars[i];
    }
    if (taken.isEmpty())
        return {};
    QString out = onsetCode(taken.front());
    QString last = out;
    for (qsizetype i = 1; i < taken.size(); ++i) {
        const QString &c = taken[i];
        const char code = c.size() == 1 ? codeOf(c.front().unicode()) : 0;
        // Skipped characters leave `last` unchanged, so consonants of one class merge even across
        // a vowel: in "ghost" the s repeats the class of the g, and the key is "23".
        if (!code)
            continue;
        const QString codeText(QChar::fromLatin1(code));
        if (codeText != last)
            out += codeText;
        last = codeText;
    }
    return out;
}

int editDistance(const QString &a, const QString &b)
{
    // Without a CR, each ASCII unit is a whole character, so plain code units give the same
    // distance as clusters and save building string lists.
    if (isAscii(a) && isAscii(b) && !a.contains(u'\r') && !b.contains(u'\r')) {
        return levenshtein(std::vector<char16_t>(a.utf16(), a.utf16() + a.size()),
                           std::vector<char16_t>(b.utf16(), b.utf16() + b.size()));
    }
    const QStringList ca = characters(a), cb = characters(b);
    return levenshtein(std::vector<QString>(ca.cbegin(), ca.cend()), std::vector<QString>(cb.cbegin(), cb.cend()));
}

// Accepts on the first of three tests: equal letters, close sound keys, or close spelling. Unequal
// words must also begin with the same sound, however similar the rest is.
bool soundsAlike(const QString &a, const QString &b)
{
    const QString la = letters(a), lb = letters(b);
    const QStringList ca = characters(la), cb = characters(lb);
    // A single letter or none is too little to judge, so this refuses even when both sides are
    // equal.
    if (ca.size() < 2 || cb.size() < 2)
        return false;
    if (la == lb)
        return true;
    const bool ascii = isAsciiLetters(la) && isAsciiLetters(lb);
    // Sound classes exist only for ASCII letters. Words with digits or other scripts must share
    // the exact first character and are then judged by spelling alone.
    if (ascii ? onsetCode(ca.front()) != onsetCode(cb.front()) : ca.front() != cb.front())
        return false;
    if (ascii) {
        const QString ka = key(la), kb = key(lb);
        if (ka == kb)
            return true;
        const qsizetype m = std::max(ka.size(), kb.size());
        // One differing code in a key of four is exactly 0.25 and passes; one in three is not
        // enough here, but the spelling test below may still accept the words.
        if (m == 0 || double(editDistance(ka, kb)) / double(m) <= 0.25)
            return true;
    }
    const qsizetype n = std::max(ca.size(), cb.size());
    // The limit sits just above one third: one edit in three characters or two in six pass, two in
    // five (0.4) do not.
    return double(editDistance(la, lb)) / double(n) <= 0.34;
}

// Compares cluster by cluster, so a plain letter does not match the same letter with an accent. An
// empty word is found nowhere.
bool containsWord(const QString &word, const QString &text)
{
    const QStringList w = characters(lowered(word));
    const QStringList t = characters(lowered(text));
    if (w.isEmpty() || w.size() > t.size())
        return false;
    for (qsizetype start = 0; start + w.size() <= t.size(); ++start) {
        if (!std::equal(w.cbegin(), w.cend(), t.cbegin() + start))
            continue;
        // The neighbours on both sides must not be letters or numbers: "art" is found in
        // "art-house" but not in "part". A hit that fails this does not end the search, so "part
        // art" still matches at its second word.
        const bool openBefore = start == 0 || !UnicodeText::isLetterOrNumber(t[start - 1]);
        const qsizetype end = start + w.size();
        const bool openAfter = end == t.size() || !UnicodeText::isLetterOrNumber(t[end]);
        if (openBefore && openAfter)
            return true;
    }
    return false;
}

// GoogleTest finds PrintTo through argument-dependent lookup, so these overloads have to stay in
// the namespace of the types they print.
void PrintTo(const Verdict &verdict, std::ostream *os)
{
    switch (verdict.kind) {
    case Verdict::Kind::LearnSpelling:
        *os << "learnSpelling(" << verdict.first.toStdString() << " -> " << verdict.second.toStdString() << ")";
        return;
    case Verdict::Kind::LearnWord: *os << "learnWord(" << verdict.first.toStdString() << ")"; return;
    case Verdict::Kind::Reject: *os << "reject(" << verdict.first.toStdString() << ")"; return;
    }
}

void PrintTo(const Candidate &c, std::ostream *os)
{
    *os << "{typed=" << c.typed.toStdString() << " kept=" << c.kept.toStdString() << " before=["
        << c.before.join(u',').toStdString() << "] after=[" << c.after.join(u',').toStdString()
        << "] sentenceStart=" << c.sentenceStart << "}";
}

void PrintTo(const Skipped &s, std::ostream *os)
{
    *os << "{" << s.lesson.toStdString() << ": " << s.reason.toStdString() << "}";
}

} // namespace Velto::AutoLearn
