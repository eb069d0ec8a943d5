/*
 * Compares dictated or typed text with what a check expects, blind to case and punctuation. Both
 * comparisons go through mapScalars: the sentence match splits its result into words, while the
 * substring search rebuilds one normalized string. The two remaining tests look at the raw text.
 */
#include "Features/Dictation/SelfTest/SelfTestText.h"

#include "Features/Dictation/Foundation/UnicodeText.h"
#include "Models/TextUnits.h"

#include <QtCore/QStringList>

namespace Velto::SelfTestText {

namespace {

// Each scalar of lower-cased `text` that is no letter, mark or digit becomes
// `other` (a space, or nothing); spaces are kept either way.
QString mapScalars(const QString &text, bool dropOthers)
{
    QString out;
    for (const char32_t scalar : text.toLower().toUcs4()) {
        if (TextUnits::isWordScalar(scalar))
            out += QString::fromUcs4(&scalar, 1);
        else if (!dropOthers || scalar == U' ')
            out += u' ';
    }
    return out;
}

QStringList words(const QString &text)
{
    return mapScalars(text, false).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

bool matches(const QString &heard, const QString &expected)
{
    const QStringList got = words(heard);
    const QString joined = got.join(QString());
    QStringList want = words(expected);
    if (want.isEmpty())
        return false;
    const QString last = want.takeLast();
    QStringList missing;
    for (const QString &word : std::as_const(want))
        if (!got.contains(word) && !joined.contains(word))
            missing << word;
    // A repeated word counts each time: hearing "send notes after call" for "send the notes after
    // the call" misses "the" twice and fails.
    if (missing.size() >= 2)
        return false;
    if (missing.size() == 1 && UnicodeText::characters(missing.first()).size() > 3)
        return false;
    // The joined words must end with the last word; finding it inside them is not enough, so
    // "recalled" does not satisfy "call".
    return got.contains(last) || joined.endsWith(last);
}

bool contains(const QString &text, const QString &piece)
{
    const auto normal = [](const QString &t) { return mapScalars(t, true).split(u' ', Qt::SkipEmptyParts).join(u' '); };
    // A line feed is dropped, not turned into a space, so "one\ntwo" becomes "onetwo".
    return normal(text).contains(normal(piece));
}

int attachments(const QString &text)
{
    return int(text.count(QChar(0xFFFC)));
}

bool looksLikeAPath(const QString &text)
{
    return text.contains(QStringLiteral(".png")) || text.contains(QStringLiteral("/var/folders"))
           || text.contains(QStringLiteral("capture-"));
}

} // namespace Velto::SelfTestText
