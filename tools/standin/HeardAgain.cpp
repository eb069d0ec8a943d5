#include "HeardAgain.h"

#include "Hearing.h"
#include "Platform/Speech/SpeechRecognizer.h"

namespace Velto::Standin {

void hearAgain(const std::shared_ptr<Hearing> &hearing, const QByteArray &pcm16,
               std::function<void(QString text, QString error)> done)
{
    QString why;
    std::unique_ptr<Platform::SpeechDecoder> decoder = hearing->decoder(Hearing::Use::socket, &why);
    if (!decoder) {
        done({}, why);
        return;
    }
    struct Work {
        std::shared_ptr<Hearing> hearing;
        std::unique_ptr<Platform::SpeechDecoder> decoder;
        std::function<void(QString, QString)> done;
        quint64 utterance = 0;
        QString text;
        // Hands the decoder back (models loaded) and answers, once.
        void finish(const QString &error)
        {
            if (!done)
                return;
            decoder->disconnect();
            hearing->keep(std::move(decoder));
            std::exchange(done, {})(error.isEmpty() ? text : QString(), error);
        }
    };
    auto work = std::make_shared<Work>();
    work->hearing = hearing;
    work->decoder = std::move(decoder);
    work->done = std::move(done);
    work->utterance = hearing->nextUtterance();
    Platform::SpeechDecoder *d = work->decoder.get();
    // The connections hold the work; finish() cuts them, which lets it go.
    QObject::connect(d, &Platform::SpeechDecoder::result, d, [work](quint64 u, const Platform::SpeechResult &r) {
        if (u == work->utterance)
            work->text = r.text.simplified(); // each result holds the whole transcription so far
    });
    QObject::connect(d, &Platform::SpeechDecoder::ended, d, [work](quint64 u) {
        if (u == work->utterance)
            work->finish({});
    });
    QObject::connect(d, &Platform::SpeechDecoder::failed, d, [work](quint64 u, const QString &error) {
        if (u == work->utterance)
            work->finish(error.isEmpty() ? QStringLiteral("the recogniser failed") : error);
    });
    try {
        d->begin(work->utterance, Platform::SpeechShape::transcription);
        d->feed(Hearing::samples(pcm16));
        d->endAudio();
    } catch (const std::exception &e) {
        work->finish(QString::fromUtf8(e.what()));
    }
}

} // namespace Velto::Standin
