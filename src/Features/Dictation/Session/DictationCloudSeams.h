#pragma once

#include "Features/Dictation/Session/EarlyPolish.h"

#include <memory>

namespace Velto {

class DictationPolishStage;
class Polish;
class FieldWords;

/// What the running app plugs into the cloud pass: the early polish on
/// the service's clean-up. Tests plug doubles into the same seam.
namespace DictationCloudSeams {

/// The early polish on `polish`, with the polish stage's rules and request
/// fields and the context `field` gives. Once the polish stage is gone it
/// polishes nothing; `field` outlives the stage.
std::shared_ptr<EarlyPolish> earlyPolish(std::shared_ptr<const Polish> polish, const DictationPolishStage &polishing,
                                         const FieldWords &field);

} // namespace DictationCloudSeams

} // namespace Velto
