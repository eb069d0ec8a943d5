/*
 * Turns one folder on disk into the file paths a MoonshineDecoder needs and answers whether
 * English can be recognised with them. Support is judged from the files alone: supportedLocales,
 * supportsOnDevice and build go through modelInstalled, which looks at the disk at each call, so
 * the answer can change while the app runs. build repeats the check, then packs paths, thread
 * count and idle time into a Setup and returns a decoder that has loaded nothing yet.
 */
#include "Platform/Speech/MoonshineRecognizer.h"

#include "Platform/Speech/MoonshineDecoder.h"

#include <QtCore/QFileInfo>

#include <algorithm>

namespace Velto::Platform {

namespace {

const QString kLocale = QStringLiteral("en_US");

QString modelFolder(const QString &root, MoonshineRecognizer::Model model)
{
    return root + (model == MoonshineRecognizer::Model::base ? QStringLiteral("/base") : QStringLiteral("/tiny"));
}

QString libraryPath(const QString &root)
{
    return root + QStringLiteral("/lib/libsherpa-onnx-c-api.so");
}

QString vadPath(const QString &root)
{
    return root + QStringLiteral("/vad/silero_vad.onnx");
}

} // namespace

MoonshineRecognizer::MoonshineRecognizer() : MoonshineRecognizer(Options{}) {}

MoonshineRecognizer::MoonshineRecognizer(Options options) : m_options(std::move(options))
{
    // Settled once here, since the path helpers take the folder as it stands.
    if (m_options.folder.isEmpty())
        m_options.folder = installedFolder();
}

QString MoonshineRecognizer::installedFolder()
{
    return QStringLiteral(VELTO_SPEECH_MODELS);
}

bool MoonshineRecognizer::modelInstalled() const
{
    const QString &root = m_options.folder;
    QStringList files{libraryPath(root), root + QStringLiteral("/lib/libonnxruntime.so"),
                      root + QStringLiteral("/tokens.txt"), vadPath(root)};
    // Both models are required whatever finalModel says: tiny is used for the live decodes even
    // when base finishes the stretches.
    for (const Model model : {Model::tiny, Model::base}) {
        files.append(modelFolder(root, model) + QStringLiteral("/encoder_model.onnx"));
        files.append(modelFolder(root, model) + QStringLiteral("/decoder_model_merged.onnx"));
    }
    return std::all_of(files.cbegin(), files.cend(), [](const QString &f) { return QFileInfo(f).isFile(); });
}

MoonshineRecognizer::Model MoonshineRecognizer::finalModel() const
{
    if (m_options.finalModel)
        return *m_options.finalModel;
    // Base hears far better than tiny, and decoding stretch by stretch
    // while the user speaks leaves only the last one for key-up, which base
    // finishes in well under a second on one thread.
    return Model::base;
}

QStringList MoonshineRecognizer::supportedLocales() const
{
    return modelInstalled() ? QStringList{kLocale} : QStringList{};
}

bool MoonshineRecognizer::supportsOnDevice(const QString &locale) const
{
    // The locale is compared first, so another language costs no disk access.
    return normalizedLocale(locale) == kLocale && modelInstalled();
}

QCoro::Task<bool> MoonshineRecognizer::assetsMissing(const QString &)
{
    // The install script puts the models in place; a locale is supported
    // only once they are there.
    co_return false;
}

QCoro::Task<> MoonshineRecognizer::installAssets(const QString &)
{
    // The co_return below makes this a coroutine, so the exception is kept in the task and reaches
    // the caller at co_await.
    throw SpeechError("speech models are installed by the install script");
    co_return;
}

QCoro::Task<std::unique_ptr<SpeechDecoder>> MoonshineRecognizer::build(const QString &locale)
{
    if (!supportsOnDevice(locale))
        throw SpeechError("no Moonshine model for " + locale.toStdString());
    // Zero or a negative count becomes one thread; 3 stays 3.
    const int threads = std::max(1, m_options.finalThreads);
    // Filled by position, so the order must follow Setup's fields: most are strings, and two
    // swapped paths would still compile.
    MoonshineDecoder::Setup setup{kLocale,
                                  libraryPath(m_options.folder),
                                  m_options.folder + QStringLiteral("/tokens.txt"),
                                  modelFolder(m_options.folder, Model::tiny),
                                  modelFolder(m_options.folder, finalModel()),
                                  vadPath(m_options.folder),
                                  threads,
                                  m_options.idleRelease};
    co_return std::make_unique<MoonshineDecoder>(std::move(setup));
}

} // namespace Velto::Platform
