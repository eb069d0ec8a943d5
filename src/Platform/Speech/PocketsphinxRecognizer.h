#pragma once

#include "Platform/Speech/SpeechRecognizer.h"

namespace Velto::Platform {

/// English speech recognition on this computer with CMU pocketsphinx and the
/// Debian model package (pocketsphinx-en-us). Only en_US, and only while the
/// model is installed; there is no permission to ask for and no punctuation.
/// Each decoder runs on a worker thread of its own: the library is not
/// thread-safe and loading a model takes about two seconds.
class PocketsphinxRecognizer final : public SpeechRecognizer {
public:
    /// `modelDirectory` holds "en-us/en-us", "en-us/en-us.lm.bin" and
    /// "en-us/cmudict-en-us.dict"; empty means the packaged model.
    explicit PocketsphinxRecognizer(QString modelDirectory = {});

    /// The model folder the library was built against.
    static QString packagedModelDirectory();
    /// Whether the English model's files are there.
    bool modelInstalled() const;

    QStringList supportedLocales() const override;
    bool supportsOnDevice(const QString &locale) const override;
    SpeechAuthorization authorization() const override { return SpeechAuthorization::authorized; }
    QCoro::Task<SpeechAuthorization> requestAuthorization() override;
    QCoro::Task<bool> assetsMissing(const QString &locale) override;
    QCoro::Task<> installAssets(const QString &locale) override;
    void reserve(const QString &) override {}
    QCoro::Task<std::unique_ptr<SpeechDecoder>> build(const QString &locale) override;

private:
    QString m_modelDirectory;
};

} // namespace Velto::Platform
