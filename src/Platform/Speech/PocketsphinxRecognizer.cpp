/*
 * Offers English recognition when the pocketsphinx model files are found under one directory. The
 * locale queries and build all rest on modelInstalled, which looks at the disk at each call. build
 * then waits for PocketsphinxDecoder::load, so its caller gets a decoder with its model loaded or
 * an exception.
 */
#include "Platform/Speech/PocketsphinxRecognizer.h"

#include "Platform/Speech/PocketsphinxDecoder.h"

#include <QtCore/QFileInfo>

namespace Velto::Platform {

namespace {
const QString kLocale = QStringLiteral("en_US");
}

PocketsphinxRecognizer::PocketsphinxRecognizer(QString modelDirectory)
    : m_modelDirectory(modelDirectory.isEmpty() ? packagedModelDirectory() : std::move(modelDirectory))
{
}

QString PocketsphinxRecognizer::packagedModelDirectory()
{
    return QStringLiteral(VELTO_POCKETSPHINX_MODELDIR);
}

bool PocketsphinxRecognizer::modelInstalled() const
{
    // The acoustic model is a folder inside this one, hence "en-us/en-us"; only its mdef file is
    // looked for, so loading can still fail when this returns true.
    const QString root = m_modelDirectory + QStringLiteral("/en-us/");
    return QFileInfo::exists(root + QStringLiteral("en-us/mdef")) && QFileInfo::exists(root + QStringLiteral("en-us.lm.bin"))
        && QFileInfo::exists(root + QStringLiteral("cmudict-en-us.dict"));
}

QStringList PocketsphinxRecognizer::supportedLocales() const
{
    return modelInstalled() ? QStringList{kLocale} : QStringList{};
}

bool PocketsphinxRecognizer::supportsOnDevice(const QString &locale) const
{
    return normalizedLocale(locale) == kLocale && modelInstalled();
}

QCoro::Task<SpeechAuthorization> PocketsphinxRecognizer::requestAuthorization()
{
    // Linux asks no permission for speech recognition.
    co_return SpeechAuthorization::authorized;
}

QCoro::Task<bool> PocketsphinxRecognizer::assetsMissing(const QString &)
{
    // The model comes with its package; a locale is supported only once it is there.
    co_return false;
}

QCoro::Task<> PocketsphinxRecognizer::installAssets(const QString &)
{
    // Reaches the caller when the task is awaited, because the co_return below makes this a
    // coroutine.
    throw SpeechError("speech models are installed with the system's packages");
    co_return;
}

QCoro::Task<std::unique_ptr<SpeechDecoder>> PocketsphinxRecognizer::build(const QString &locale)
{
    if (!supportsOnDevice(locale))
        throw SpeechError("no pocketsphinx model for " + locale.toStdString());
    // Passes the fixed locale, so the decoder reports "en_US" however the caller spelled it.
    co_return co_await PocketsphinxDecoder::load(kLocale, m_modelDirectory);
}

} // namespace Velto::Platform
