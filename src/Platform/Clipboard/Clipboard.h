#pragma once

#include <QtCore/QString>

namespace Velto::Platform {

/// The desktop's clipboard, for the app's copy actions. Main thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    /// Replaces the clipboard's contents with `text` as its only item
    /// (plain text, no rich form).
    virtual void setPlainText(const QString &text) = 0;
};

} // namespace Velto::Platform
