#include "Features/Dictation/Format/CommitText.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QStringList>

namespace Velto::CommitText {

namespace U = Velto::UnicodeText;

namespace {

constexpr int bodyWidth = 72;

QStringList whiteSpaceWords(const QString &text)
{
    return text.split(U::regex(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

qsizetype length(const QString &text)
{
    return U::characters(text).size();
}

} // namespace

const QSet<QString> &types()
{
    static const QSet<QString> s = {QStringLiteral("feat"), QStringLiteral("fix"),      QStringLiteral("chore"),
                                    QStringLiteral("docs"), QStringLiteral("refactor"), QStringLiteral("test"),
                                    QStringLiteral("perf"), QStringLiteral("build"),    QStringLiteral("ci")};
    return s;
}

const QHash<QString, QString> &imperative()
{
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> t;
        for (const char *verb : {"fix", "add", "update", "remove", "change", "rename", "move", "delete", "create",
                                 "refactor", "bump", "improve"}) {
            const QString v = QString::fromLatin1(verb);
            const QString stem = v.endsWith(u'e') ? v.chopped(1) : v;
            t.insert(stem + QStringLiteral("ed"), v);
            t.insert(v + (v.endsWith(u'x') ? QStringLiteral("es") : QStringLiteral("s")), v);
        }
        return t;
    }();
    return m;
}

QString bare(const QString &word)
{
    QString out;
    for (const QString &c : U::characters(word.toLower()))
        if (U::isLetterOrNumber(c))
            out += c;
    return out;
}

QString clean(const QString &text)
{
    return whiteSpaceWords(text).join(u' ');
}

Parts split(const QString &given)
{
    QString text = given;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QRegularExpression re = U::regex(QStringLiteral("(?i)(^|\\s)new paragraph(\\s|$)"));
    if (re.isValid()) {
        const QRegularExpressionMatch m = re.match(text);
        if (m.hasMatch())
            return Parts{clean(text.left(m.capturedStart())), clean(text.mid(m.capturedEnd()))};
    }
    const qsizetype blank = text.indexOf(QStringLiteral("\n\n"));
    if (blank >= 0)
        return Parts{clean(text.left(blank)), clean(text.mid(blank + 2))};
    return Parts{clean(text), QString()};
}

QString openingWord(const QString &subject)
{
    QStringList words = subject.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return subject;
    QString &w = words.front();
    if (const auto it = imperative().constFind(bare(w)); it != imperative().constEnd()) {
        w = *it;
    } else {
        QStringList chars = U::characters(w);
        bool othersUpper = false;
        for (qsizetype i = 1; i < chars.size(); ++i)
            othersUpper = othersUpper || U::isUpper(chars[i]);
        if (!chars.isEmpty() && U::isUpper(chars.front()) && !othersUpper) {
            chars[0] = chars[0].toLower();
            w = chars.join(QString());
        }
    }
    return words.join(u' ');
}

QString wrap(const QString &text, int width)
{
    QStringList out;
    for (const QString &line : text.split(u'\n')) {
        const QStringList words = whiteSpaceWords(line);
        if (words.isEmpty()) {
            out.push_back(QString());
            continue;
        }
        QString current;
        qsizetype currentLength = 0;
        for (const QString &word : words) {
            const qsizetype l = length(word);
            if (current.isEmpty()) {
                current = word;
                currentLength = l;
            } else if (currentLength + 1 + l <= width) {
                current += u' ' + word;
                currentLength += 1 + l;
            } else {
                out.push_back(current);
                current = word;
                currentLength = l;
            }
        }
        out.push_back(current);
    }
    return out.join(u'\n');
}

QString format(const QString &text)
{
    const Parts parts = split(text);
    QStringList words = whiteSpaceWords(parts.subject);
    if (words.isEmpty())
        return QString();

    QString prefix;
    const QString type = bare(words.front());
    if (types().contains(type)) {
        if (words.size() >= 3 && bare(words[1]) == QLatin1String("scope")) {
            const QString scope = bare(words[2]);
            words.remove(0, 3);
            prefix = scope.isEmpty() ? type + QStringLiteral(": ") : type + u'(' + scope + QStringLiteral("): ");
        } else {
            words.remove(0, 1);
            prefix = type + QStringLiteral(": ");
        }
    }

    QString rest = words.join(u' ');
    while (!rest.isEmpty() && (rest.endsWith(u'.') || rest.endsWith(u' ')))
        rest.chop(1);
    rest = openingWord(rest);

    if (rest.isEmpty())
        return prefix.isEmpty() ? QString() : prefix.chopped(2);
    const QString subjectLine = prefix + rest;
    if (parts.body.isEmpty())
        return subjectLine;
    return subjectLine + QStringLiteral("\n\n") + wrap(parts.body, bodyWidth);
}

} // namespace Velto::CommitText
