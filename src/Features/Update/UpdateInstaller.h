#pragma once

#include "Features/Update/UpdateFeed.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace Velto {

/// Fetches, checks and hands over one release. The store runs it and turns
/// its steps into phases.
class UpdateInstaller {
public:
    /// One step of an installation, reported as it begins.
    struct Step {
        enum class Kind { downloading, verifying, unpacking, restarting };
        Kind kind = Kind::downloading;
        double fraction = 0; ///< downloading: 0 to 1
        bool operator==(const Step &) const = default;
    };
    /// May be called on any thread.
    using Report = std::function<void(Step)>;
    /// Asked just before the hand-over: whether a recording runs now (one
    /// may have begun during the download). One that does ends the attempt.
    using RecordingRuns = std::function<bool()>;

    /// A failure that says itself: its sentence is what the user sees.
    class Failure : public std::exception {
    public:
        explicit Failure(QString sentence) : m_sentence(std::move(sentence)), m_what(m_sentence.toStdString()) {}
        QString description() const { return m_sentence; }
        const char *what() const noexcept override { return m_what.c_str(); }

    private:
        QString m_sentence;
        std::string m_what;
    };

    /// The attempt met a recording just before the hand-over (the store
    /// uses it too, for a quit refused after one).
    static inline const QString notWhileRecording =
        QStringLiteral("Not while Velto is recording. Stop the recording first.");

    virtual ~UpdateInstaller() = default;
    /// Why this copy can never install an update by itself (run from a build
    /// folder, built without an update key, its installer scripts missing),
    /// in one sentence; none when an attempt may succeed.
    virtual std::optional<QString> cannotInstall() const { return std::nullopt; }
    /// Returns once the new copy is handed over to the script that replaces
    /// this one after it quits; throws on any failure (Failure, or another
    /// error that describes itself).
    virtual QCoro::Task<> install(UpdateFeed::Release release, bool keepRecordings, Report report,
                                  RecordingRuns recordingRuns) = 0;
};

} // namespace Velto
