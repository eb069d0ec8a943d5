#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace Velto {

/// The launch-flag self-tests. This build has no speech engine or text
/// inserter to drive, so each entry point writes one line to the dictation
/// log saying it can't run, and returns.
class DictationSelfTest {
public:
    /// "--dictation-selftest"; `model` is the root object.
    static QCoro::Task<> run(QObject *model);
    /// "--dump-windows".
    static QCoro::Task<> dumpWindows();
};

class LiveWordsSelfTest {
public:
    /// "--live-words-selftest"; `model` is the root object.
    static QCoro::Task<> run(QObject *model);
};

} // namespace Velto
