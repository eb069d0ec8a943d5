/*
 * Keeps each created file as one float vector per channel, in a map by path. A writer appends to
 * the file, and a reader copies from it at a position of its own. The map, writers and readers
 * share ownership, so the samples stay readable after the writer is gone. Faults are ordered ahead
 * and used up by the create or write they hit.
 */
#pragma once

#include "Platform/Audio/AudioFiles.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <memory>
#include <mutex>
#include <vector>

namespace Velto::Platform::Sim {

/// Audio files kept in memory as the float frames written, so tests can
/// look at every sample without a codec.
class MemoryAudioFiles final : public AudioFiles {
public:
    struct File {
        Spec spec;
        std::vector<std::vector<float>> planes;
        bool closed = false;
        // Counts the first plane alone; write() grows all planes by the same number of frames, so
        // it stands for the rest.
        qint64 frames() const { return planes.empty() ? 0 : qint64(planes[0].size()); }
    };

    /// create() of these paths fails once each.
    void failCreateOnce(const QString &path)
    {
        std::lock_guard g(m_lock);
        m_failCreate.insert(path);
    }
    /// The open file's next write fails.
    void failNextWrite()
    {
        std::lock_guard g(m_lock);
        m_failWrite = true;
    }

    // Null for an unknown path; otherwise the same object an open writer goes on filling, not a
    // snapshot.
    std::shared_ptr<const File> file(const QString &path) const
    {
        std::lock_guard g(m_lock);
        return m_files.value(path);
    }
    int created() const
    {
        std::lock_guard g(m_lock);
        return m_created;
    }

    std::unique_ptr<AudioFileWriter> create(const QString &path, const Spec &spec) override
    {
        std::lock_guard g(m_lock);
        // remove() is true only if the path was in the set, so this tests and clears the fault in
        // one step. Throwing here leaves a file already stored at the path untouched.
        if (m_failCreate.remove(path))
            throw AudioFileError(AudioFileError::Kind::missing, "cannot create");
        auto f = std::make_shared<File>();
        f->spec = spec;
        f->planes.resize(size_t(spec.channels));
        // Replaces an earlier file at this path; its open readers and writers keep the old one.
        m_files.insert(path, f);
        ++m_created;
        return std::make_unique<Writer>(this, f);
    }

    std::unique_ptr<AudioFileReader> open(const QString &path) override
    {
        std::lock_guard g(m_lock);
        auto f = m_files.value(path);
        if (!f)
            throw AudioFileError(AudioFileError::Kind::missing, "no such file");
        return std::make_unique<Reader>(f);
    }

private:
    struct Writer final : AudioFileWriter {
        Writer(MemoryAudioFiles *owner, std::shared_ptr<File> f) : owner(owner), file(std::move(f)) {}
        ~Writer() override
        {
            // The lock belongs to the owner, so the owner must outlive its writers.
            std::lock_guard g(owner->m_lock);
            file->closed = true;
        }
        bool write(const float *const *planes, int frames) override
        {
            std::lock_guard g(owner->m_lock);
            // One flag serves all writers: the first to write takes the failure, and none of its
            // frames are stored.
            if (owner->m_failWrite) {
                owner->m_failWrite = false;
                return false;
            }
            for (size_t c = 0; c < file->planes.size(); ++c)
                file->planes[c].insert(file->planes[c].end(), planes[c], planes[c] + frames);
            return true;
        }
        MemoryAudioFiles *owner;
        std::shared_ptr<File> file;
    };
    struct Reader final : AudioFileReader {
        explicit Reader(std::shared_ptr<File> f) : file(std::move(f)) {}
        double sampleRate() const override { return file->spec.sampleRate; }
        int channels() const override { return file->spec.channels; }
        int read(float *const *planes, int max) override
        {
            // With 1000 frames and a max of 480, calls give 480, 480, 40 and then 0 at the end.
            const int n = int(std::min<qint64>(max, file->frames() - at));
            for (size_t c = 0; c < file->planes.size(); ++c)
                std::copy_n(file->planes[c].data() + at, n, planes[c]);
            at += n;
            return n;
        }
        std::shared_ptr<File> file;
        qint64 at = 0;
    };

    mutable std::mutex m_lock;
    QHash<QString, std::shared_ptr<File>> m_files;
    QSet<QString> m_failCreate;
    bool m_failWrite = false;
    int m_created = 0;
};

} // namespace Velto::Platform::Sim
