#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace Velto::Standin {

class Hearing;

/// Hears one recording of a dictation again, whole, as the second-hearing
/// route does: 16-bit 16 kHz mono PCM in, its words out. The decode runs on
/// the decoder's own thread; `done` is called on the calling thread with
/// the text, or with an empty text and `error` set when the recogniser
/// refuses or fails.
void hearAgain(const std::shared_ptr<Hearing> &hearing, const QByteArray &pcm16,
               std::function<void(QString text, QString error)> done);

} // namespace Velto::Standin
