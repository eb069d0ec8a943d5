#pragma once

#include "Features/Dictation/Session/SessionRecord.h"

#include <memory>

namespace Velto {

class DictationPolishStage;
class Polish;
class SessionContext;

/// What the running app plugs into the cloud pass: the early polish on
/// the service's clean-up. Tests plug doubles into the same seam.
namespace DictationCloudSeams {

/// The early polish on `polish`, with the polish stage's rules and request
/// fields and the context `owner` gives; both outlive the seam.
SpeculationDeps speculation(std::shared_ptr<const Polish> polish, const DictationPolishStage &polishing,
                            const SessionContext &owner);

} // namespace DictationCloudSeams

} // namespace Velto
