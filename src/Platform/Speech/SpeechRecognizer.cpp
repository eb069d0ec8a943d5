/*
 * Brings locale identifiers to one spelling and derives the language, the display name and the
 * supported match from it. Both sides of a comparison are normalised, yet the match handed back
 * keeps the recogniser's own spelling. Letter case is not touched, so "en_gb" does not match
 * "en_GB".
 */
#include "Platform/Speech/SpeechRecognizer.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

namespace Velto::Platform {

std::optional<QString> SpeechRecognizer::supportedLocale(const QString &locale) const
{
    const QString wanted = normalizedLocale(locale);
    for (const QString &candidate : supportedLocales()) {
        if (normalizedLocale(candidate) == wanted)
            return candidate;
    }
    return std::nullopt;
}

QString normalizedLocale(const QString &identifier)
{
    QString out = identifier.trimmed();
    out.replace(QLatin1Char('-'), QLatin1Char('_'));
    // Drop an encoding or modifier ("en_GB.UTF-8", "de_DE@euro").
    const qsizetype cut = out.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        out.truncate(cut);
    return out;
}

QString localeLanguage(const QString &identifier)
{
    const QString n = normalizedLocale(identifier);
    const QString language = n.section(QLatin1Char('_'), 0, 0).toLower();
    // "C.UTF-8" has been cut to "C" by now and arrives here as "c", which names no language.
    if (language.isEmpty() || language == QLatin1String("c") || language == QLatin1String("posix"))
        return {};
    return language;
}

QString systemLocaleName()
{
    return QLocale::system().name();
}

QString localeDisplayName(const QString &identifier)
{
    const QLocale locale(normalizedLocale(identifier));
    // QLocale falls back to the C locale for a name it does not know.
    if (locale.language() == QLocale::C || localeLanguage(identifier).isEmpty())
        return identifier;
    const QString language = QLocale::languageToString(locale.language());
    // QLocale fills in a likely territory by itself, so "de" would otherwise read "German
    // (Germany)".
    if (!normalizedLocale(identifier).contains(QLatin1Char('_')))
        return language;
    return QStringLiteral("%1 (%2)").arg(language, QLocale::territoryToString(locale.territory()));
}

} // namespace Velto::Platform

#include "moc_SpeechRecognizer.cpp"
