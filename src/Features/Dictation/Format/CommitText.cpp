#include "Features/Dictation/Format/CommitText.h"

namespace Velto::CommitText {

QString format(const QString &text) { return text; }

} // namespace Velto::CommitText
