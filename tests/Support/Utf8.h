#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>

namespace Velto::Testing {

/// Text written in the source as UTF-8 (accents, scripts, emoji).
inline QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

/// A list of such texts.
inline QStringList u8List(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *text : texts)
        out << u8(text);
    return out;
}

} // namespace Velto::Testing
