#include "Features/Dictation/Foundation/SendPolicy.h"

#include <QtCore/QDateTime>

namespace Velto::SendPolicy {

double Landing::now()
{
    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    constexpr double referenceOffset = 978'307'200.0;
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceOffset;
}

} // namespace Velto::SendPolicy
