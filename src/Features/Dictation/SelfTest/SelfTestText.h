#pragma once

#include <QtCore/QString>

namespace Velto::SelfTestText {

/// Whether the words heard or typed (`heard`) say the `expected` sentence,
/// tolerantly: words are runs of letters, marks and digits, compared in
/// lower case; an expected word may be missing when it is the only one
/// missing, not the last, and at most 3 characters long; a word may also be
/// found inside the heard words written together (so "note book" still
/// says "notebook"). An expected text without words never matches.
bool matches(const QString &heard, const QString &expected);
/// Whether `text` holds `piece` once both are lower-cased, stripped of
/// everything but letters, marks, digits and spaces, and their spaces
/// collapsed ("well-known" is "wellknown", not "well known").
bool contains(const QString &text, const QString &piece);
/// The inline pictures in text read from a rich field (U+FFFC each).
int attachments(const QString &text);
/// Whether `text` names a capture file rather than showing its picture
/// (".png", "/var/folders" or "capture-"; case matters).
bool looksLikeAPath(const QString &text);

} // namespace Velto::SelfTestText
