/*
 * Builds the change key for the live-words list: two rows, a five-character last text and no
 * partials give "2|5||".
 */
#include "Features/Capture/EndOffset.h"

#include "Features/Capture/Turn.h"

namespace Velto::EndOffset {

QString liveText(int rows, const Turn *last, const QString &ownPartial, const QString &othersPartial)
{
    return QString::number(rows) + u'|' + QString::number(last ? last->text.size() : 0) + u'|' + ownPartial + u'|'
           + othersPartial;
}

} // namespace Velto::EndOffset
