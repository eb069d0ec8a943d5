#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include "Features/Dictation/Foundation/DictationLog.h"

namespace Velto {

/// The launch-flag self-tests. This build has no speech engine or text
/// inserter to drive, so each entry point writes one line to the dictation
/// log `log` saying it can't run, and returns.
class DictationSelfTest {
public:
    /// "--dictation-selftest"; `model` is the root object.
    static QCoro::Task<> run(QObject *model, DictationLog &log);
    /// "--dump-windows".
    static QCoro::Task<> dumpWindows(DictationLog &log);
};

class LiveWordsSelfTest {
public:
    /// "--live-words-selftest"; `model` is the root object.
    static QCoro::Task<> run(QObject *model, DictationLog &log);
};

} // namespace Velto
