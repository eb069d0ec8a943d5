#pragma once

// Readable failures for QString comparisons: GoogleTest prints the text in
// quotes instead of the object's bytes.

#include <QtCore/QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
