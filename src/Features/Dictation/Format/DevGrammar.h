#pragma once

#include "Features/Dictation/Foundation/DictationSurface.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

/// Developer grammar: spoken symbols, written forms and key terms on the
/// surfaces where developers write. Until its rules are in, the text passes
/// through unchanged.
namespace Velto::DevGrammar {

QString apply(const QString &text, DictationSurface surface, const QStringList &terms);

} // namespace Velto::DevGrammar
