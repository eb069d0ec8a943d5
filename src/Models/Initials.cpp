/*
 * Joins the capitalised first grapheme of up to two words cut from one source text.
 */
#include "Models/Initials.h"

#include "Models/TextUnits.h"

#include <QtCore/QRegularExpression>

namespace Velto::Initials {

QString of(const std::optional<QString> &name, const QString &email)
{
    const QString source = TextUnits::trimBlanks(name && !name->isEmpty() ? *name : email);
    static const QRegularExpression splitters(QStringLiteral("[ @.]"));
    const QStringList words = source.split(splitters, Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        out += TextUnits::graphemePrefix(words.at(i), 1).toUpper();
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace Velto::Initials
