#pragma once

#include "Platform/Speech/SpeechRecognizer.h"

#include <chrono>

namespace Velto::Platform {

/// English speech recognition on this computer with the Moonshine models run
/// through sherpa-onnx's C API. The library and the models are installed by
/// the install script into a folder of this user's (see scripts/common.sh);
/// without them no locale is supported and dictation goes to the service
/// alone. The library is opened at run time, so the app builds and runs
/// without it. Only en_US; there is no permission to ask for. The text comes
/// cased and punctuated, with digits.
class MoonshineRecognizer final : public SpeechRecognizer {
public:
    enum class Model { tiny, base };

    struct Options {
        /// Holds lib/, tiny/, base/, vad/ and tokens.txt; empty means the
        /// folder the install script fills.
        QString folder;
        /// The model that decodes each stretch of an utterance; none: base.
        std::optional<Model> finalModel;
        /// Threads for the final decode; 0: one. A second thread saves
        /// about a tenth of a second at key-up, but the runtime's helper
        /// threads spin between operations, a fifth more CPU for every
        /// dictation. The live decodes always take one.
        int finalThreads = 0;
        /// A loaded decoder lets its models go after this long unused.
        std::chrono::milliseconds idleRelease = std::chrono::minutes(5);
    };

    MoonshineRecognizer();
    explicit MoonshineRecognizer(Options options);

    /// The folder the install script fills.
    static QString installedFolder();
    /// Whether the library, both models' files and the voice activity
    /// model are there.
    bool modelInstalled() const;
    /// The model the final decode uses with these options on this machine.
    Model finalModel() const;

    QStringList supportedLocales() const override;
    bool supportsOnDevice(const QString &locale) const override;
    QCoro::Task<bool> assetsMissing(const QString &locale) override;
    QCoro::Task<> installAssets(const QString &locale) override;
    void reserve(const QString &) override {}
    /// Quick: the decoder loads its models on its own thread when its first
    /// utterance begins, not here.
    QCoro::Task<std::unique_ptr<SpeechDecoder>> build(const QString &locale) override;

private:
    Options m_options;
};

} // namespace Velto::Platform
