#pragma once

#include <QtCore/QString>

/// The shape of a commit message (subject line, body). Until its rules are
/// in, the text passes through unchanged.
namespace Velto::CommitText {

QString format(const QString &text);

} // namespace Velto::CommitText
