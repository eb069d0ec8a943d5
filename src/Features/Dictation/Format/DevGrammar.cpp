#include "Features/Dictation/Format/DevGrammar.h"

namespace Velto::DevGrammar {

QString apply(const QString &text, DictationSurface, const QStringList &) { return text; }

} // namespace Velto::DevGrammar
