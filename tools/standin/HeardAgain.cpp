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
    // The hearing holds the work until it answers (not the decoder's own
    // connections, which would keep it, and the decoder's worker, alive past
    // the stand-in's end), so a hearing still running when the stand-in goes
    // ends with it.
    struct Work {
        std::weak_ptr<Hearing> hearing;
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
            const std::shared_ptr<Hearing> owner = hearing.lock();
            if (owner)
                owner->keep(std::move(decoder));
            std::exchange(done, {})(error.isEmpty() ? text : QString(), error);
            if (owner)
                owner->letGo(this);
        }
    };
    auto work = std::make_shared<Work>();
    work->hearing = hearing;
    work->decoder = std::move(decoder);
    work->done = std::move(done);
    work->utterance = hearing->nextUtterance();
    hearing->hold(work);
    Platform::SpeechDecoder *d = work->decoder.get();
    const std::weak_ptr<Work> weak = work;
    QObject::connect(d, &Platform::SpeechDecoder::result, d, [weak](quint64 u, const Platform::SpeechResult &r) {
        if (const auto work = weak.lock(); work && u == work->utterance)
            work->text = r.text.simplified(); // each result holds the whole transcription so far
    });
    QObject::connect(d, &Platform::SpeechDecoder::ended, d, [weak](quint64 u) {
        if (const auto work = weak.lock(); work && u == work->utterance)
            work->finish({});
    });
    QObject::connect(d, &Platform::SpeechDecoder::failed, d, [weak](quint64 u, const QString &error) {
        if (const auto work = weak.lock(); work && u == work->utterance)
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
