#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The rich forms of a text for a paste: a whole HTML document and, when
/// one could be made, an RTF document.
struct RichPaste {
    QString html;
    std::optional<QByteArray> rtf;
    bool operator==(const RichPaste &) const = default;
};

} // namespace Velto
