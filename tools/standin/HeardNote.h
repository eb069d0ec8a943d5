#pragma once

#include "RecordingTranscriber.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>

namespace Velto::Standin {

/// What the stand-in writes of a note from its transcript, by plain rules
/// (no language model): the parts of the full note, in the service's
/// record shapes, to lay over the note's record:
/// - "transcriptJson": {"language", "text", "utterances": [{"speaker",
///   "text", "start"}]}, one utterance per turn, in time order;
/// - "abstract": the first two sentences said;
/// - "actionItems": one open item per sentence that asks ("please …",
///   "can you …", "could you …") or promises ("I'll …", "I will …"), with
///   who it falls to, a due hint when a day is named, and where it was said;
/// - "speakerCount" and "language".
QJsonObject heardNote(const QList<HeardTurn> &turns);

} // namespace Velto::Standin
