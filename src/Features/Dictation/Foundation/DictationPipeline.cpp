/*
 * Settles how a dictation is typed, which markup may be asked for, and in which script the
 * finished text stands. The functions share no state, so they can be called in any order, except
 * that the log line is built from the script guard's result. That result carries both the text to
 * type and the scripts that were changed or left over.
 */
#include "Features/Dictation/Foundation/DictationPipeline.h"

#include "Models/Dictation/DictationText.h"

namespace Velto {

namespace {
// One name per enumerator, in the enum's order; a new path needs its name at the same place and a
// higher count.
constexpr RawNames<DictationPath, 3> pathNames{{"typeOnce", "draftFirst", "draftOnly"}};
}

QString rawValue(DictationPath path)
{
    return pathNames.raw(path);
}

std::optional<DictationPath> dictationPathFromRaw(const QString &raw)
{
    return pathNames.parse(raw);
}

std::optional<DictationPath> Json::Codec<DictationPath>::decode(const QJsonValue &v)
{
    return v.isString() ? dictationPathFromRaw(v.toString()) : std::nullopt;
}

DictationPath DictationPipeline::path(bool cloudPassRunning, bool cloudPassTest, bool readableField, AppClass appClass)
{
    // Without a cloud pass no later text will replace the draft, so this test comes before the
    // others.
    if (!cloudPassRunning)
        return DictationPath::draftOnly;
    if (cloudPassTest)
        return DictationPath::typeOnce;
    // Typing the draft first means correcting it in place later, so it needs a listed class and a
    // readable field: mail with a readable field gives draftFirst, without one typeOnce.
    switch (appClass.value) {
    case AppClass::native:
    case AppClass::mail:
    case AppClass::messages:
    case AppClass::xcode:
    case AppClass::velto: return readableField ? DictationPath::draftFirst : DictationPath::typeOnce;
    default: return DictationPath::typeOnce;
    }
}

std::optional<QStringList> DictationPipeline::accepts(DictationSurface surface)
{
    const QStringList markup{QStringLiteral("markup")};
    switch (surface) {
    case DictationSurface::markdown:
    case DictationSurface::agentPrompt:
    case DictationSurface::prMarkdown: return markup;
    default: break;
    }
    // Chat at work, rich, email and document surfaces qualify here; whatsapp has markers of its
    // own but is not rich text, so it gets none.
    if (SurfaceRenderer::style(surface).richText)
        return markup;
    return std::nullopt;
}

DictationPipeline::Guarded DictationPipeline::guarded(const QString &text, ScriptGuard::Preference preference,
                                                      const LanguageProfile &profile,
                                                      const Romanizer::Spellings &personal)
{
    const ScriptGuard::Verdict first = ScriptGuard::check(text, preference, profile);
    if (!first.mismatch)
        return Guarded{text, {}, {}};
    if (preference == ScriptGuard::Preference::latin && Romanizer::needsRomanizing(text)) {
        const QString latin = Romanizer::toLatin(text, personal);
        const ScriptGuard::Verdict second = ScriptGuard::check(latin, ScriptGuard::Preference::latin, profile);
        // Only scripts that the second check no longer reports count as removed. If the first
        // check finds [devanagari] and the second finds nothing, romanized is [devanagari] and
        // unexpected is empty; a script found both times stays in unexpected alone.
        QList<ScriptFamily> removed;
        for (ScriptFamily family : first.unexpected)
            if (!second.unexpected.contains(family))
                removed.push_back(family);
        return Guarded{latin, removed, second.unexpected};
    }
    // Any other mismatch is reported but the text is left as it was.
    return Guarded{text, {}, first.unexpected};
}

std::optional<QString> DictationPipeline::logLine(qint64 session, const Guarded &result)
{
    if (result.romanized.isEmpty() && result.unexpected.isEmpty())
        return std::nullopt;
    return QStringLiteral("session %1 script guard romanized=[%2] unexpected=[%3]")
        .arg(session)
        .arg(ScriptFamilies::joined(result.romanized), ScriptFamilies::joined(result.unexpected));
}

} // namespace Velto
