/*
 * Replaces spoken emoji, as in "fire emoji" or "emoji fire", with the emoji. apply() cuts the text
 * into words and separators, normalises the words and asks resolve() about each trigger word
 * outside an earlier hit; rebuild() then writes the text again with the hits in place. Hits are
 * word positions that must fit both the normalised and the original list, so the two lists need
 * the same length. The lookup tables are built from the rows on first use and shared by later
 * calls.
 */
#include "Features/Dictation/Format/EmojiSpeech.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <optional>

namespace Velto::EmojiSpeech {

namespace {

struct Row {
    const char *emoji;
    // Names have to be in the form normalised() produces, with one space between words: lower case
    // and no apostrophes. Any other spelling would not be found.
    const char *names; // separated by "|"
    bool tones;
};

// Emoji, spoken names (English and Hinglish), and whether a skin tone may follow.
const Row rows[] = {
    {"😀", "grinning|grinning face|big smile", false},
    {"😊", "smile|smiley|smiling|happy face|muskurahat", false},
    {"😂", "laughing|laugh|tears of joy|crying laughing|hasi|haste hue|lol", false},
    {"🤣", "rofl|rolling on the floor|laughing hard|lotpot", false},
    {"😉", "wink|winking|winky face", false},
    {"😍", "heart eyes|love eyes|in love", false},
    {"🥰", "smiling with hearts|adoring|pyaar wala face", false},
    {"😘", "kiss|blowing a kiss|flying kiss", false},
    {"😎", "cool|sunglasses|cool face", false},
    {"🤔", "thinking|thinking face|hmm|soch", false},
    {"😐", "neutral|neutral face|straight face", false},
    {"😴", "sleeping|sleepy|so raha", false},
    {"😢", "cry|crying|sad|sad face|tear|rona", false},
    {"😭", "sobbing|bawling|crying loudly|ro raha", false},
    {"😡", "angry|rage|furious|gussa", false},
    {"😤", "huffing|frustrated|steam", false},
    {"😱", "screaming|shocked|scream", false},
    {"😳", "flushed|embarrassed|blushing|sharam", false},
    {"🙄", "eye roll|rolling eyes", false},
    {"😅", "nervous laugh|sweat smile|awkward", false},
    {"🤗", "hug|hugging|jhappi", false},
    {"🥳", "partying face|party face|celebrating", false},
    {"🤯", "mind blown|exploding head|dimaag kharab", false},
    {"🫡", "salute|saluting face", true},
    {"🙈", "see no evil|monkey eyes|hiding", false},
    {"🤷", "shrug|shrugging|dunno|pata nahi", true},
    {"😬", "grimace|yikes|awkward face", false},
    {"🤞", "fingers crossed|crossed fingers", true},
    {"😇", "innocent|halo|angel face", false},
    {"🥺", "pleading|puppy eyes|pleading face", false},
    {"👍", "thumbs up|thumb up|like|sahi|theek hai", true},
    {"👎", "thumbs down|thumb down|dislike", true},
    {"👏", "clap|clapping|applause|taali", true},
    {"🙌", "raised hands|praise|hands up", true},
    {"🙏", "pray|praying|namaste|thank you|shukriya|folded hands", true},
    {"💪", "muscle|flex|strong|biceps|taakat", true},
    {"👌", "ok hand|perfect|okay hand", true},
    {"✌️", "peace|peace sign|victory", true},
    {"👋", "wave|waving|bye|hello hand", true},
    {"🤝", "handshake|shake hands|deal", true},
    {"🫶", "heart hands", true},
    {"🤙", "call me|shaka", true},
    {"✍️", "writing hand|signing", true},
    {"👀", "eyes|looking|look at this|dekho", false},
    {"🧠", "brain|smart|dimaag", false},
    {"❤️", "heart|red heart|love|dil|pyaar", false},
    {"💔", "broken heart|heartbreak|tuta dil|dil toot", false},
    {"💖", "sparkling heart", false},
    {"💙", "blue heart", false},
    {"💚", "green heart", false},
    {"💛", "yellow heart", false},
    {"🧡", "orange heart", false},
    {"💜", "purple heart", false},
    {"🖤", "black heart", false},
    {"🤍", "white heart", false},
    {"🔥", "fire|lit|aag|flame|on fire", false},
    {"💯", "hundred|one hundred|hundred points|perfect score|sau", false},
    {"✨", "sparkles|sparkle|shiny|glitter", false},
    {"🎉", "party|tada|party popper|celebration|celebrate", false},
    {"🎊", "confetti|confetti ball", false},
    {"🎂", "cake|birthday cake", false},
    {"🍰", "slice of cake|pastry", false},
    {"🎁", "gift|present|tohfa", false},
    {"🎈", "balloon", false},
    {"💀", "skull|dead|mar gaya", false},
    {"☠️", "skull and crossbones", false},
    {"👻", "ghost|bhoot", false},
    {"👽", "alien", false},
    {"🤖", "robot|bot", false},
    {"💩", "poop|pile of poo", false},
    {"🚀", "rocket|launch|blast off|shipping fast", false},
    {"🚢", "ship|cargo ship", false},
    {"⛵", "sailboat|sailing", false},
    {"✈️", "plane|airplane|flight|hawai jahaz", false},
    {"🚗", "car|automobile|gaadi", false},
    {"🚕", "taxi|cab", false},
    {"🚲", "bicycle|cycle", false},
    {"🏠", "house|home|ghar", false},
    {"🏢", "office|office building|building", false},
    {"🌍", "earth|globe|world", false},
    {"🌙", "moon|crescent moon|chand", false},
    {"☀️", "sun|sunny|suraj", false},
    {"⭐", "star|sitara", false},
    {"🌟", "glowing star|shining star", false},
    {"⚡", "lightning|zap|high voltage|bijli", false},
    {"🌈", "rainbow", false},
    {"☔", "rain|umbrella with rain|barish", false},
    {"❄️", "snowflake|snow", false},
    {"🌊", "ocean wave|water wave|lehar", false},
    {"🌱", "seedling|sprout|growth", false},
    {"🌸", "cherry blossom|blossom|flower|phool", false},
    {"🌹", "rose|gulab", false},
    {"🍀", "four leaf clover|clover|good luck", false},
    {"✅", "check|check mark|tick|done|green check|sahi nishan", false},
    {"❌", "cross|cross mark|wrong|galat", false},
    {"⚠️", "warning|caution|warning sign|khatra", false},
    {"🚨", "siren|emergency|police light", false},
    {"🛑", "stop|stop sign|ruko", false},
    {"⛔", "no entry|not allowed", false},
    {"❓", "question mark|question", false},
    {"❗", "exclamation|exclamation mark", false},
    {"💤", "zzz|snoring|asleep", false},
    {"🔴", "red circle|red dot", false},
    {"🟢", "green circle|green dot", false},
    {"🟡", "yellow circle|yellow dot", false},
    {"🔒", "lock|locked|secure", false},
    {"🔓", "unlock|unlocked", false},
    {"🔑", "key|chaabi", false},
    {"🔍", "magnifying glass|search|dhoondo", false},
    {"💡", "bulb|light bulb|idea", false},
    {"🔔", "bell|notification|ghanti", false},
    {"📌", "pin|pushpin", false},
    {"📎", "paperclip|attachment", false},
    {"📝", "memo|note|writing|likho", false},
    {"📄", "page|document|doc", false},
    {"📊", "bar chart|chart|graph", false},
    {"📈", "chart up|trending up|growth chart", false},
    {"📉", "chart down|trending down|falling chart", false},
    {"📅", "calendar|date|taarikh", false},
    {"⏰", "alarm clock|alarm|wake up", false},
    {"⏳", "hourglass|waiting|time running out", false},
    {"🕐", "clock|time|ghadi", false},
    {"📬", "mailbox|inbox", false},
    {"📧", "email|mail", false},
    {"📞", "phone call|calling", false},
    {"💬", "speech bubble|comment|message", false},
    {"💰", "money bag|money|paisa|cash", false},
    {"💵", "dollar|dollar bill|banknote", false},
    {"💳", "credit card|card", false},
    {"🏦", "bank", false},
    {"📱", "phone|mobile|smartphone|cell phone", false},
    {"💻", "laptop|computer", false},
    {"🖥️", "desktop computer|monitor", false},
    {"⌨️", "keyboard", false},
    {"🐛", "bug|insect|keeda", false},
    {"🔧", "wrench|fix|tool", false},
    {"🔨", "hammer", false},
    {"⚙️", "gear|settings|cog", false},
    {"🧪", "test tube|experiment", false},
    {"🧹", "broom|clean up|cleanup", false},
    {"🗑️", "trash|bin|wastebasket", false},
    {"📦", "package|box|parcel|shipment", false},
    {"☕", "coffee|cafe", false},
    {"🍵", "tea|chai|green tea", false},
    {"🍕", "pizza", false},
    {"🍔", "burger|hamburger", false},
    {"🍺", "beer|cheers", false},
    {"🍿", "popcorn", false},
    {"🎯", "target|bullseye|dart|on target", false},
    {"🏆", "trophy|winner", false},
    {"🥇", "gold medal|first place", false},
    {"🎵", "music note|music", false},
    {"🎧", "headphones", false},
    {"📷", "camera|photo", false},
    {"🎬", "clapper board|action|movie", false},
    {"🏁", "chequered flag|checkered flag|finish line", false},
    {"🚩", "red flag", false},
    {"🇮🇳", "india flag|indian flag|flag of india|bharat flag", false},
    {"🇺🇸", "us flag|usa flag|american flag|america flag|united states flag", false},
    {"🇬🇧", "uk flag|british flag|britain flag|england flag", false},
    {"🇨🇦", "canada flag|canadian flag", false},
    {"🇦🇺", "australia flag|australian flag", false},
    {"🇩🇪", "germany flag|german flag", false},
    {"🇫🇷", "france flag|french flag", false},
    {"🇯🇵", "japan flag|japanese flag", false},
    {"🇸🇬", "singapore flag", false},
    {"🇦🇪", "uae flag|emirates flag", false},
    {"🇧🇷", "brazil flag", false},
    {"🇨🇳", "china flag|chinese flag", false},
};

// Reads Latin-1, which is enough for the plain ASCII words passed in.
QSet<QString> wordSet(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *w : words)
        set.insert(QString::fromLatin1(w));
    return set;
}

// A text cut into words and the separators around them.
struct Pieces {
    // As long as the list of words. Each gap followed by its word, then the tail, gives back the
    // exact text.
    QStringList gaps; // the separator before each word
    QStringList words;
    // What follows the last word, or the whole text if it has no words.
    QString tail;
};

// Both apostrophes belong to a word, so "isn't" stays whole and can be normalised to "isnt".
bool isWordCharacter(const QString &c)
{
    return UnicodeText::isLetterOrNumber(c) || c == QLatin1String("'") || c == QStringLiteral("\u2019");
}

// "Hi, fire emoji!" gives the words Hi, fire and emoji, the gaps "", ", " and " ", and the tail
// "!".
Pieces split(const QString &text)
{
    Pieces p;
    QString gap, word;
    for (const QString &c : UnicodeText::characters(text)) {
        if (isWordCharacter(c)) {
            word += c;
            continue;
        }
        if (!word.isEmpty()) {
            p.gaps.push_back(gap);
            p.words.push_back(word);
            gap.clear();
            word.clear();
        }
        gap += c;
    }
    if (!word.isEmpty()) {
        p.gaps.push_back(gap);
        p.words.push_back(word);
    } else {
        // Reached when the text ends in separators; if it ends in a word the tail stays empty.
        p.tail = gap;
    }
    return p;
}

// A range of words to replace, both ends included. It covers the name, the trigger and any "wala"
// word or skin tone between or after them.
struct Hit {
    qsizetype first = 0;
    qsizetype last = 0;
    QString emoji;
};

// An entry found by name, with the position of the name's first word.
struct Named {
    Entry entry;
    qsizetype start = 0;
};

// Joins by single spaces whatever stood between the words, so "thumbs-up" is looked up as "thumbs
// up".
QString joinedWords(const QStringList &words, qsizetype from, qsizetype count)
{
    return words.mid(from, count).join(u' ');
}

// Finds the longest name whose last word is at `end`. Longer ones go first so that "blue heart" is
// not taken for "heart".
std::optional<Named> name(qsizetype end, const QStringList &words, qsizetype floor)
{
    // Counting from `floor` keeps out words an earlier hit has used. If `end` lies before it, the
    // length starts below 1 and nothing is found.
    for (qsizetype length = std::min(end - floor + 1, maxNameWords()); length >= 1; --length) {
        const qsizetype start = end - length + 1;
        if (start < 0)
            continue;
        if (auto it = byName().constFind(joinedWords(words, start, length)); it != byName().constEnd())
            return Named{*it, start};
    }
    return std::nullopt;
}

// Tells talk about an emoji from a request for one. "The fire emoji is nice" has a determiner
// before the name and a verb after the trigger, so it stays as words; "send the fire emoji" has no
// such verb and is replaced.
bool isMention(const QStringList &words, qsizetype nameStart, qsizetype trigger)
{
    if (nameStart == 0)
        return false;
    return determiners().contains(words[nameStart - 1]) && trigger + 1 < words.size()
           && continuers().contains(words[trigger + 1]);
}

// A spoken skin tone: its modifier and the position of its last word.
struct Tone {
    QString modifier;
    qsizetype last = 0;
};

// The phrase must begin exactly at `at` and be complete; "dark" without "skin tone" is left as
// text.
std::optional<Tone> skinTone(qsizetype at, const QStringList &words)
{
    for (const SkinTone &tone : skinTones()) {
        if (at + tone.words.size() > words.size())
            continue;
        if (words.mid(at, tone.words.size()) == tone.words)
            return Tone{tone.modifier, at + tone.words.size() - 1};
    }
    return std::nullopt;
}

QString toned(QString emoji, const QString &modifier)
{
    // The modifier has to follow the base character directly. An emoji such as the victory hand
    // carries the variation selector U+FE0F, which would stand between the two.
    emoji.remove(QChar(0xFE0F));
    return emoji + modifier;
}

// In "thumbs up emoji dark skin tone" the trigger is word 2 and the tone takes words 3 to 5, so
// the hit runs from 0 to 5. For an entry without tones those words stay in the text.
Hit hitWithTone(const Entry &entry, qsizetype first, qsizetype last, const QStringList &words)
{
    if (entry.tones)
        if (auto tone = skinTone(last + 1, words))
            return Hit{first, tone->last, toned(entry.emoji, tone->modifier)};
    return Hit{first, last, entry.emoji};
}

// Looks for a name before the trigger at `t` first and after it only if there is none, so "fire
// emoji rocket" gives the fire and keeps "rocket". Words before `floor` belong to an earlier hit.
std::optional<Hit> resolve(qsizetype t, const QStringList &words, qsizetype floor)
{
    if (t - 1 >= floor) {
        bool wala = false;
        qsizetype end = t - 1;
        bool tryBefore = true;
        // "fire wala emoji" has a linking word at t - 1, so the name must end at t - 2.
        if (walaWords().contains(words[t - 1])) {
            wala = true;
            end = t - 2;
            // The linking word itself may be the first free word, and then no name can stand
            // before it.
            tryBefore = t - 1 > floor;
        }
        if (tryBefore) {
            if (auto named = name(end, words, floor)) {
                // A mention ends the search: the words after the trigger are not tried either.
                // With a "wala" word the phrase is taken as a request without this test.
                if (!wala && isMention(words, named->start, t))
                    return std::nullopt;
                return hitWithTone(named->entry, named->start, t, words);
            }
        }
    }
    // The number of words left after the trigger, which limits how long a name can be.
    const qsizetype after = words.size() - 1 - t;
    for (qsizetype length = std::min(maxNameWords(), after); length >= 1; --length)
        if (auto it = byName().constFind(joinedWords(words, t + 1, length)); it != byName().constEnd())
            return hitWithTone(*it, t, t + length, words);
    return std::nullopt;
}

// A gap with an end mark or a line break puts the next word at the start of a sentence, as does
// the beginning of the text.
bool startsSentence(const QString &gap, bool atStart)
{
    return atStart || gap.contains(u'.') || gap.contains(u'!') || gap.contains(u'?') || gap.contains(u'\n');
}

// Takes off one full stop and keeps what follows it, such as the space before the next word.
QString withoutLeadingPeriod(const QString &gap)
{
    return gap.startsWith(u'.') ? gap.mid(1) : gap;
}

// An empty gap passes too; a tab or line break does not.
bool onlySpaces(const QString &gap)
{
    for (QChar c : gap)
        if (c != u' ')
            return false;
    return true;
}

// Takes the pieces by value because it edits the gaps on the way. The hits must be in text order
// and must not overlap, since one index walks through them beside the words.
Applied rebuild(Pieces pieces, const QList<Hit> &hits)
{
    Applied out;
    qsizetype h = 0;
    bool previousWasHit = false;
    for (qsizetype i = 0; i < pieces.words.size();) {
        if (h < hits.size() && hits[h].first == i) {
            const Hit &hit = hits[h++];
            QString gap = pieces.gaps[i];
            const bool sentence = startsSentence(gap, i == 0);
            // Emoji in a row are joined: "fire emoji rocket emoji" gives the two side by side,
            // while a comma between them is kept.
            if (previousWasHit && onlySpaces(gap))
                gap.clear();
            out.text += gap + hit.emoji;
            out.used.push_back(hit.emoji);
            // Jumps over the whole hit, which also drops the gaps inside it.
            i = hit.last + 1;
            // An emoji that stands as its own sentence needs no full stop: "Nice. Fire emoji. Go"
            // keeps the one after "Nice" and loses the one after the emoji. At the end of the text
            // that full stop is in the tail.
            if (sentence) {
                if (i < pieces.words.size())
                    pieces.gaps[i] = withoutLeadingPeriod(pieces.gaps[i]);
                else
                    pieces.tail = withoutLeadingPeriod(pieces.tail);
            }
            previousWasHit = true;
            continue;
        }
        out.text += pieces.gaps[i] + pieces.words[i];
        previousWasHit = false;
        ++i;
    }
    out.text += pieces.tail;
    return out;
}

} // namespace

const QList<Entry> &entries()
{
    // Built once, and the initialisation of a local static is thread-safe.
    static const QList<Entry> list = [] {
        QList<Entry> out;
        for (const Row &row : rows)
            out.push_back(Entry{QString::fromUtf8(row.emoji), QString::fromUtf8(row.names).split(u'|'), row.tones});
        return out;
    }();
    return list;
}

const QHash<QString, Entry> &byName()
{
    static const QHash<QString, Entry> map = [] {
        QHash<QString, Entry> out;
        // The first row with a name keeps it, so the order of the rows settles which emoji a
        // shared name means.
        for (const Entry &e : entries())
            for (const QString &n : e.names)
                if (!out.contains(n))
                    out.insert(n, e);
        return out;
    }();
    return map;
}

qsizetype maxNameWords()
{
    // Taken from the table so that a longer name added there is still searched in full. "rolling
    // on the floor" has three spaces and counts as four words.
    static const qsizetype most = [] {
        qsizetype m = 1;
        for (const Entry &e : entries())
            for (const QString &n : e.names)
                m = std::max(m, n.count(u' ') + 1);
        return m;
    }();
    return most;
}

const QSet<QString> &triggers()
{
    static const QSet<QString> set = wordSet({"emoji", "emojis"});
    return set;
}

const QSet<QString> &walaWords()
{
    // Hinglish linking words that may stand between a name and the trigger, in the spellings a
    // recogniser may write.
    static const QSet<QString> set = wordSet({"wala", "wale", "wali", "waala", "vala"});
    return set;
}

const QSet<QString> &determiners()
{
    static const QSet<QString> set = wordSet({"the", "a", "an", "this", "that", "these", "those"});
    return set;
}

const QSet<QString> &continuers()
{
    // Written without apostrophes because they are compared with normalised words.
    static const QSet<QString> set =
        wordSet({"is",    "isnt",  "was",  "wasnt",  "are",   "arent", "were",   "werent",  "means",
                 "meant", "looks", "look", "looked", "feels", "seems", "seemed", "works",   "worked",
                 "reads", "gets",  "got",  "has",    "have",  "had",   "became", "becomes", "sucks"});
    return set;
}

const QList<SkinTone> &skinTones()
{
    static const QList<SkinTone> list = {
        {{QStringLiteral("medium"), QStringLiteral("light"), QStringLiteral("skin"), QStringLiteral("tone")},
         QStringLiteral("\U0001F3FC")},
        {{QStringLiteral("medium"), QStringLiteral("dark"), QStringLiteral("skin"), QStringLiteral("tone")},
         QStringLiteral("\U0001F3FE")},
        {{QStringLiteral("light"), QStringLiteral("skin"), QStringLiteral("tone")}, QStringLiteral("\U0001F3FB")},
        {{QStringLiteral("medium"), QStringLiteral("skin"), QStringLiteral("tone")}, QStringLiteral("\U0001F3FD")},
        {{QStringLiteral("dark"), QStringLiteral("skin"), QStringLiteral("tone")}, QStringLiteral("\U0001F3FF")},
    };
    return list;
}

// Gives the form used for lookups only; the text keeps its own spelling. A word made of
// apostrophes alone becomes empty but still takes its place in the list.
QString normalised(const QString &word)
{
    QString out = word.toLower();
    out.remove(u'\'');
    out.remove(QChar(0x2019));
    return out;
}

// A text comes back unchanged when the step is disabled, when it has no trigger word, or when no
// trigger leads to a name.
Applied apply(const QString &text, bool enabled)
{
    if (!enabled || text.isEmpty())
        return {text, {}};
    const Pieces pieces = split(text);
    if (pieces.words.isEmpty())
        return {text, {}};
    QStringList words;
    words.reserve(pieces.words.size());
    bool anyTrigger = false;
    for (const QString &w : pieces.words) {
        words.push_back(normalised(w));
        anyTrigger = anyTrigger || triggers().contains(words.back());
    }
    if (!anyTrigger)
        return {text, {}};
    QList<Hit> hits;
    // The first word no hit has used. It moves only with a hit, so a name can still lie before an
    // earlier trigger that led to nothing.
    qsizetype floor = 0;
    for (qsizetype i = 0; i < words.size();) {
        if (triggers().contains(words[i])) {
            if (auto hit = resolve(i, words, floor)) {
                hits.push_back(*hit);
                floor = hit->last + 1;
                // Goes on after the hit, which may reach beyond the trigger to a name or skin
                // tone.
                i = floor;
                continue;
            }
        }
        ++i;
    }
    if (hits.isEmpty())
        return {text, {}};
    return rebuild(pieces, hits);
}

} // namespace Velto::EmojiSpeech
