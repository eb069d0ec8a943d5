#pragma once

// Short forms the Spotter tests write texts and conversations in.

#include "Features/Capture/Turn.h"

#include <QtCore/QString>

namespace Velto::Testing {

inline QString s(const char *utf8) { return QString::fromUtf8(utf8); }

inline Turn me(const QString &id, const QString &text) { return Turn{id, Turn::Who::you, {}, 0, text}; }
inline Turn mine(const QString &id, const QString &text) { return Turn{id, Turn::Who::mine, {}, 0, text}; }
inline Turn them(const QString &id, const QString &text) { return Turn{id, Turn::Who::other, s("Ada"), 0, text}; }
inline Turn me(const char *id, const char *text) { return me(s(id), s(text)); }
inline Turn mine(const char *id, const char *text) { return mine(s(id), s(text)); }
inline Turn them(const char *id, const char *text) { return them(s(id), s(text)); }

} // namespace Velto::Testing
