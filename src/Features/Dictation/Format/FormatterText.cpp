// Word-level clean-ups and the shape of the text as a whole: fillers, spoken
// punctuation, emoji, addresses, paragraphs, capitals and full stops.

#include "Features/Dictation/Format/DictationFormatter.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QHash>

namespace Velto::DictationFormatter {

namespace U = UnicodeText;

namespace {

// Turns dictated words into written text through separate passes that each take a string and
// return a new one. Spoken marks are resolved line by line by looking up one or two words at a
// time, while fillers, emoji and addresses are handled by patterns or per character. The later
// passes depend on a shared test for words that look like addresses, so neither capitals nor full
// stops are forced onto them. Passes that find nothing to work on, or whose main pattern does not
// compile, mostly hand the text back as it was.
bool hasLetterOrNumber(const QString &text)
{
    for (const QString &c : U::characters(text))
        if (U::isLetterOrNumber(c))
            return true;
    return false;
}

// Keys are lower case with one space between words, and have at most two words, because
// punctuateLine looks up only the current word and the current pair.
const QHash<QString, QString> &closingMarks()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("period"), QStringLiteral(".")},
        {QStringLiteral("full stop"), QStringLiteral(".")},
        {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("question mark"), QStringLiteral("?")},
        {QStringLiteral("exclamation mark"), QStringLiteral("!")},
        {QStringLiteral("exclamation point"), QStringLiteral("!")},
        {QStringLiteral("colon"), QStringLiteral(":")},
        {QStringLiteral("semicolon"), QStringLiteral(";")},
        {QStringLiteral("close paren"), QStringLiteral(")")},
        {QStringLiteral("close parenthesis"), QStringLiteral(")")},
        {QStringLiteral("close bracket"), QStringLiteral("]")},
        {QStringLiteral("close quote"), QStringLiteral("\"")},
    };
    return table;
}

const QHash<QString, QString> &openingMarks()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("open paren"), QStringLiteral("(")},
        {QStringLiteral("open parenthesis"), QStringLiteral("(")},
        {QStringLiteral("open bracket"), QStringLiteral("[")},
        {QStringLiteral("open quote"), QStringLiteral("\"")},
    };
    return table;
}

bool isJoiningMark(const QString &word)
{
    return word == QLatin1String("dash") || word == QLatin1String("hyphen");
}

// Builds the line in two places: out holds finished words, and prefix collects marks that must sit
// in front of the next word. Splitting on spaces with empty parts skipped also reduces runs of
// spaces to one.
QString punctuateLine(const QString &line, bool developerSurface)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    QString prefix;
    // Set after a joining hyphen, so the next word is appended to the last one instead of starting
    // a new one: "well dash known" becomes "well-known".
    bool glue = false;
    bool quoteOpen = false;
    // A closing mark normally attaches to the last finished word, so "hello comma" gives "hello,".
    // When an opening mark is still waiting in prefix, both are written together so that their
    // order is kept.
    auto close = [&](const QString &mark) {
        if (!out.isEmpty() && prefix.isEmpty()) {
            out.back() += mark;
        } else if (!out.isEmpty() && glue) {
            out.back() += prefix + mark;
            prefix.clear();
            glue = false;
        } else {
            out.push_back(prefix + mark);
            prefix.clear();
            glue = false;
        }
    };
    // The header does not advance i, so each branch must do so itself: by two for a phrase, by one
    // for a single word.
    for (qsizetype i = 0; i < words.size();) {
        const QString w = words[i].toLower();
        const QString pair = i + 1 < words.size() ? w + u' ' + words[i + 1].toLower() : QString();
        // Pairs are tried before single words. Otherwise "close quote" would leave "close" as a
        // word and let "quote" act as the toggle below.
        if (!pair.isEmpty() && closingMarks().contains(pair)) {
            close(closingMarks().value(pair));
            i += 2;
        } else if (!pair.isEmpty() && openingMarks().contains(pair)) {
            prefix += openingMarks().value(pair);
            i += 2;
        } else if (closingMarks().contains(w)) {
            close(closingMarks().value(w));
            i += 1;
        } else if (openingMarks().contains(w)) {
            prefix += openingMarks().value(w);
            i += 1;
        } else if (isJoiningMark(w) && !developerSurface) {
            // A hyphen belongs to the following word at the start of a line, after another waiting
            // mark, or in the shape of a flag. "git dash m" gives "git -m", and "run dash dash
            // verbose" gives "run --verbose", since the second dash finds the first in prefix.
            if (out.isEmpty() || !prefix.isEmpty() || flagShape(words, i)) {
                prefix += u'-';
            } else {
                out.back() += u'-';
                glue = true;
            }
            i += 1;
        } else if (w == QLatin1String("quote")) {
            // The bare word "quote" alternates between opening and closing. The state is local to
            // this call, so each line starts with no quote open.
            if (!quoteOpen)
                prefix += u'"';
            else
                close(QStringLiteral("\""));
            quoteOpen = !quoteOpen;
            i += 1;
        } else {
            if (glue && !out.isEmpty())
                out.back() += prefix + words[i];
            else
                out.push_back(prefix + words[i]);
            prefix.clear();
            glue = false;
            i += 1;
        }
    }
    // An opening mark with no word after it is kept as a word of its own: "see open paren" gives
    // "see (".
    if (!prefix.isEmpty())
        out.push_back(prefix);
    return out.join(u' ');
}

// Only spaces and tabs are touched, so line breaks survive. "hello  , you" becomes "hello, you".
QString tidySpaces(QString text)
{
    text = U::replacePattern(text, QStringLiteral("[ \\t]{2,}"), QStringLiteral(" "));
    text = U::replaceTemplate(text, QStringLiteral("[ \\t]+([.,;:!?])"), QStringLiteral("$1"));
    return text;
}

// The entries go into the patterns unescaped, so each must be free of characters special to a
// regular expression. Their order does not matter, because the patterns require a word boundary
// after the alternation: "com" is not cut short at "co".
QString tldAlternation()
{
    return topLevelDomains().join(u'|');
}

QString dotted(const QString &spoken)
{
    static const QRegularExpression dot = U::regex(QStringLiteral(" dot "), true);
    return spoken.toLower().replace(dot, QStringLiteral("."));
}

} // namespace

// ---- fillers ---------------------------------------------------------------------

QString removeFillers(const QString &text, const LanguageProfile &profile)
{
    // A profile without a filler pattern leaves the text alone.
    const std::optional<QString> pattern = profile.fillerPattern(true);
    if (!pattern)
        return text;
    const QRegularExpression re = U::regex(*pattern, true);
    if (!re.isValid())
        return text;
    QString out = U::replaceLiteral(text, re, QString());
    // Returning before the tidying keeps the spacing of a text that held no fillers.
    if (out == text)
        return text;
    out = tidySpaces(out);
    out = U::replacePattern(out, QStringLiteral("[ \\t]+\\n"), QStringLiteral("\n"));
    out = U::replacePattern(out, QStringLiteral("\\n[ \\t]+"), QStringLiteral("\n"));
    // Taking out an opening filler can leave its comma behind: ", so we went" becomes "so we
    // went".
    out = U::replacePattern(out, QStringLiteral("^[ \\t,]+"), QString());
    out = U::trimSpacesAndTabs(out);
    // If only punctuation is left, as when a lone filler was followed by a full stop, the result
    // is empty rather than a stray mark.
    return hasLetterOrNumber(out) ? out : QString();
}

// ---- spoken punctuation --------------------------------------------------------

bool flagShape(const QStringList &words, qsizetype index)
{
    if (index + 1 >= words.size())
        return false;
    const QString next = words[index + 1].toLower();
    if (isJoiningMark(next))
        return true;
    const QStringList chars = U::characters(next);
    return chars.size() == 1 && U::isLetterOrNumber(chars.front());
}

// Working per line keeps the line breaks and stops a two-word mark from being read across one.
QString spokenPunctuation(const QString &text, bool developerSurface)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = punctuateLine(line, developerSurface);
    return lines.join(u'\n');
}

// ---- emoji ---------------------------------------------------------------------

bool isEmoji(const QString &character)
{
    return U::isEmoji(character);
}

QString stripEmoji(const QString &text)
{
    const QStringList chars = U::characters(text);
    QString kept;
    bool any = false;
    for (const QString &c : chars) {
        if (U::isEmoji(c))
            any = true;
        else
            kept += c;
    }
    // Spacing is tidied only if an emoji was removed. "great 🔥 work" first leaves two spaces,
    // which tidySpaces reduces to one.
    if (!any)
        return text;
    return U::trimSpacesAndTabs(tidySpaces(kept));
}

// ---- addresses -----------------------------------------------------------------

const QStringList &topLevelDomains()
{
    static const QStringList list =
        QStringLiteral(
            "com org net io ai co in dev app me edu gov uk us ca au de fr eu info biz xyz tech cloud so sh ly to tv fm "
            "gg id is it jp nl se ch es br nz ie sg int mil")
            .split(u' ');
    return list;
}

// Words that commonly stand before "at" in ordinary speech and so do not count as the name in an
// e-mail address. They are compared in lower case.
const QSet<QString> &notLocalParts()
{
    static const QSet<QString> set = [] {
        const QStringList words =
            QStringLiteral(
                "me us you him her them it is are was were be here there up look meet see out back home in on to the a "
                "an and or at not")
                .split(u' ');
        return QSet<QString>(words.begin(), words.end());
    }();
    return set;
}

// The order matters: e-mail addresses are joined before bare domains, since the domain pass would
// otherwise use up the "dot" words the e-mail pattern needs. Paths come last because they look for
// a domain already written with real dots.
QString formatAddresses(const QString &text)
{
    const QString tlds = tldAlternation();
    // The digits are only looked at, not consumed, so "1 dot 2 dot 3" becomes "1.2.3" in one pass.
    QString out = U::replacePattern(text, QStringLiteral("(?<=\\d) dot (?=\\d)"), QStringLiteral("."), true);

    const QRegularExpression email =
        U::regex(QStringLiteral("\\b([a-z0-9]+(?: dot [a-z0-9]+)*) at ([a-z0-9-]+(?: dot [a-z0-9-]+)*) dot (") + tlds
                     + QStringLiteral(")\\b"),
                 true);
    out = U::replaceEach(out, email, [](const QRegularExpressionMatch &m) {
        const QString local = m.captured(1).toLower();
        const qsizetype lastDot = local.lastIndexOf(QLatin1String(" dot "));
        // The 5 is the length of " dot ". For "john dot doe" the match is at 4, so the last word
        // starts at 9: "doe".
        const QString lastWord = lastDot < 0 ? local : local.mid(lastDot + 5);
        // "meet me at example dot com" is left as spoken here because of "me". The domain pass
        // then gives "meet me at example.com".
        if (notLocalParts().contains(lastWord))
            return m.captured(0);
        return dotted(local) + u'@' + dotted(m.captured(2)) + u'.' + m.captured(3).toLower();
    });

    const QRegularExpression domain =
        U::regex(QStringLiteral("\\b([a-z0-9-]+(?: dot [a-z0-9-]+)*) dot (") + tlds + QStringLiteral(")\\b"), true);
    // The first group is greedy, so "example dot co dot uk" takes "example dot co" as the name and
    // "uk" as the ending, giving "example.co.uk".
    out = U::replaceEach(out, domain, [](const QRegularExpressionMatch &m) {
        return dotted(m.captured(1)) + u'.' + m.captured(2).toLower();
    });

    // The optional part after the domain takes in what earlier passes joined. "example.com slash
    // docs slash api" becomes "example.com/docs slash api", then "example.com/docs/api".
    const QRegularExpression path = U::regex(QStringLiteral("((?:[a-z0-9-]+\\.)+(?:") + tlds
                                                 + QStringLiteral(")\\b(?:/[^\\s]*)?) slash ([a-z0-9._-]+)"),
                                             true);
    if (path.isValid()) {
        // Each pass takes one "slash" away, so this ends.
        while (path.match(out).hasMatch())
            out = U::replaceEach(out, path, [](const QRegularExpressionMatch &m) {
                return m.captured(1) + u'/' + m.captured(2).toLower();
            });
    }
    return out;
}

// ---- paragraphs, capitals, full stops ----------------------------------------------

bool looksLikeAddress(const QString &word)
{
    if (word.contains(u'@') || word.contains(u'/'))
        return true;
    // Two letters are needed after the dot, so "example.com" matches while "3.5" and "i.e." do
    // not.
    static const QRegularExpression domainish = U::regex(QStringLiteral("[a-z0-9]\\.[a-z]{2,}"), true);
    return domainish.isValid() && domainish.match(word).hasMatch();
}

// Counts breaks, not paragraphs: with max 3 the first two blank-line breaks stay and later ones
// become a single line break, which leaves three paragraphs. Longer runs of empty lines shrink to
// one, and single line breaks are not matched.
QString limitParagraphs(const QString &text, qint64 max)
{
    const QRegularExpression breaks = U::regex(QStringLiteral("[ \\t]*\\n(?:[ \\t]*\\n)+[ \\t]*"));
    if (!breaks.isValid())
        return text;
    qint64 k = 0;
    return U::replaceEach(text, breaks, [&](const QRegularExpressionMatch &) {
        ++k;
        return k < max ? QStringLiteral("\n\n") : QStringLiteral("\n");
    });
}

QString wordStarting(qsizetype index, const QStringList &characters)
{
    QString word;
    for (qsizetype i = index; i < characters.size() && !U::isWhitespace(characters[i]); ++i)
        word += characters[i];
    return word;
}

// The capitalise flag is raised at the start, after a line break and after a sentence end, and is
// spent by the next letter or number. Other characters leave it raised, so an opening quote does
// not stop the word after it from being capitalised.
QString sentenceCase(const QString &text, const LanguageProfile &profile)
{
    const QStringList chars = U::characters(text);
    QString out;
    out.reserve(text.size());
    bool capitalise = true;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString &c = chars[i];
        if (U::isLetter(c)) {
            const bool startsWord = i == 0 || U::isWhitespace(chars[i - 1]);
            if (startsWord) {
                const QString word = wordStarting(i, chars);
                // An address is copied whole with its case kept, and i jumps to its last character
                // so the loop resumes just after it.
                if (looksLikeAddress(word)) {
                    out += word;
                    i += U::characters(word).size() - 1;
                    capitalise = false;
                    continue;
                }
            }
            out += capitalise ? c.toUpper() : c;
            capitalise = false;
        } else if (U::isNumber(c)) {
            // A number counts as the start of the sentence, so "3 apples" keeps its small "a".
            out += c;
            capitalise = false;
        } else {
            out += c;
            if (c == QLatin1String("\n")) {
                capitalise = true;
            } else if (profile.sentenceEnders.contains(c)) {
                // A sentence ends only where white space or the end of the
                // text follows (after closing quotes or brackets): the dots
                // inside "i.e." or "a.m." raise nothing.
                qsizetype j = i + 1;
                while (j < chars.size() && closingPunctuation().contains(chars[j]))
                    ++j;
                if (j >= chars.size() || U::isWhitespace(chars[j]))
                    capitalise = true;
            }
        }
    }
    // The look-arounds leave an "i" alone inside a word, after a dot, slash, at sign or hyphen,
    // and before a dot and a letter, so "i.e." and "-i" stay as they are.
    if (profile.capitalisesStandaloneI) {
        out = U::replacePattern(out, QStringLiteral("(?<![\\p{L}\\p{N}'./@-])i(?![\\p{L}\\p{N}/-])(?!\\.[\\p{L}])"),
                                QStringLiteral("I"));
        out = U::replaceTemplate(out, QStringLiteral("(?<![\\p{L}\\p{N}'./@-])i'(m|ll|ve|d)\\b"),
                                 QStringLiteral("I'$1"), true);
    }
    return out;
}

// Each line is judged alone. It gets the profile's mark only if it ends in a letter or number, has
// more than three words and does not end in something like an address, where an added mark could
// be read as part of it.
QString terminalPeriods(const QString &text, const LanguageProfile &profile)
{
    static const QRegularExpression spaces = U::regex(QStringLiteral("\\s+"));
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        qsizetype end = line.size();
        while (end > 0 && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
            --end;
        const QString body = line.left(end);
        if (body.isEmpty())
            continue;
        const QStringList chars = U::characters(body);
        if (!U::isLetterOrNumber(chars.back()))
            continue;
        if (profile.countWords(body) <= 3)
            continue;
        const QStringList pieces = body.split(spaces, Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && looksLikeAddress(pieces.back()))
            continue;
        // Trailing spaces are dropped only here, so lines skipped above keep theirs.
        line = body + profile.terminalMark;
    }
    return lines.join(u'\n');
}

} // namespace Velto::DictationFormatter
