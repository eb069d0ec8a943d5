#pragma once

#include "Features/Dictation/Session/DictationController.h"

#include <QtCore/QPointer>

#include <memory>

namespace Velto {

class Polish;

namespace Platform {
class WebSockets;
}

/// What the running app plugs into the controller's cloud pass: the
/// session's stream on a real socket and the early polish on the service's
/// clean-up. Tests plug doubles into the same seams.
namespace DictationCloudSeams {

/// The controller a seam calls; filled in once it is made (the seams are
/// made before it).
using ControllerSlot = std::shared_ptr<QPointer<DictationController>>;

/// The stream seams: each session's stream on `sockets`, to the speech host
/// the backend names when it opens, started once its token is known, its
/// turn ended by the socket wait at key-up and torn down with the session;
/// the session's audio kept for a second hearing, raced from key-up.
void wireStream(DictationController::Deps &deps, std::shared_ptr<Platform::WebSockets> sockets, QUrl speechBase,
                Platform::Clock *clock, ControllerSlot controller);

/// The early polish on `polish`, with the controller's polish rules and
/// request fields; `controller` gives the controller once it exists (the
/// seams are made before it). `spellings` overrides the controller's
/// learned spellings when given.
SpeculationDeps speculation(std::shared_ptr<const Polish> polish,
                            std::function<DictationController *()> controller,
                            std::function<QHash<QString, QString>()> spellings = {});

} // namespace DictationCloudSeams

} // namespace Velto
