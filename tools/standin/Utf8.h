#pragma once

#include <QtCore/QString>

namespace Velto::Standin {

/// Text written in the source as UTF-8.
inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace Velto::Standin
