#pragma once

#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Foundation/AppClass.h"
#include "Features/Dictation/Foundation/DictationSurface.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Features/Dictation/Foundation/Romanizer.h"
#include "Models/Dictation/ScriptGuard.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// How a dictation's text goes into the field: typed once when the final
/// text is known, the on-device draft first and corrected later, or only the
/// draft. A session starts with draftOnly.
enum class DictationPath { typeOnce, draftFirst, draftOnly };
QString rawValue(DictationPath path);
std::optional<DictationPath> dictationPathFromRaw(const QString &raw);
inline size_t qHash(DictationPath p, size_t seed = 0)
{
    return ::qHash(int(p), seed);
}

namespace Json {
template <>
struct Codec<DictationPath> {
    static std::optional<DictationPath> decode(const QJsonValue &v);
};
} // namespace Json

/// Checks between recognised text and typed text. Pure functions.
namespace DictationPipeline {

/// The path of a dictation that has a non-empty draft. `cloudPassRunning`:
/// a cloud pass runs for the session; `cloudPassTest`: the controller's
/// test for typing once holds; `readableField`: the target's text field can
/// be read back.
DictationPath path(bool cloudPassRunning, bool cloudPassTest, bool readableField, AppClass appClass);

/// {"markup"} when the surface takes markup (markdown-like or rich text),
/// else none; goes into the clean-up request's "accepts".
std::optional<QStringList> accepts(DictationSurface surface);

struct Guarded {
    QString text;                   ///< the input or its transliteration
    QList<ScriptFamily> romanized;  ///< scripts the transliteration removed
    QList<ScriptFamily> unexpected; ///< scripts still there that aren't allowed
    bool operator==(const Guarded &) const = default;
};

/// Makes sure finished text is in the letters the user wants: Devanagari
/// under the latin preference is transliterated (learned spellings first)
/// and checked again.
Guarded guarded(const QString &text, ScriptGuard::Preference preference, const LanguageProfile &profile,
                const Romanizer::Spellings &personal);

/// The log line for a guard that changed or found something, e.g.
/// "session 4 script guard romanized=[devanagari] unexpected=[]"; none when
/// both lists are empty.
std::optional<QString> logLine(qint64 session, const Guarded &result);

} // namespace DictationPipeline

} // namespace Velto
