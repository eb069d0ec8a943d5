#pragma once

#include "Features/Dictation/Session/DictationController.h"

#include <memory>

namespace Velto {

class Polish;

/// What the running app plugs into the controller's cloud pass: the early
/// polish on the service's clean-up. Tests plug doubles into the same seams.
namespace DictationCloudSeams {

/// Whether a text goes to the polish: only with the cloud pass, never a
/// blank text; always when the session's letters need the service or its
/// words are polished, else only when the formatter found directives.
bool polishWanted(const DictationController &controller, const DictationController::Session &session,
                  const QString &text, const QStringList &directives);

/// The polish request for one early piece of `session`: its mode, surface
/// and languages, the learned spellings, and `before` with the target's
/// application as the context. No raw draft: early pieces are not drafts.
PolishRequest earlyRequest(const DictationController &controller, const DictationController::Session &session,
                           const std::optional<QString> &before, const QHash<QString, QString> &spellings);

/// The early polish on `polish`; `controller` gives the controller once it
/// exists (the seams are made before it). `spellings` are the learned ones
/// (none when empty).
SpeculationDeps speculation(std::shared_ptr<const Polish> polish,
                            std::function<DictationController *()> controller,
                            std::function<QHash<QString, QString>()> spellings = {});

} // namespace DictationCloudSeams

} // namespace Velto
