#pragma once

#include <QtCore/QtGlobal>

// The processes of the tests' fake desktop: the application dictated into,
// another one, and this one.
namespace Velto::Testing {

constexpr qint32 notesPid = 100;
constexpr qint32 otherPid = 200;
constexpr qint32 ownPid = 42;

} // namespace Velto::Testing
