#pragma once

#include "Platform/Media/MediaBackend.h"

#include <QtCore/QList>

namespace Velto {

/// A media backend under the test's hand: it learns its length, moves, ends
/// and fails when told. Every backend it makes is recorded in a shared log.
class FakeMediaBackend final : public MediaBackend {
    Q_OBJECT
public:
    struct Log {
        QList<FakeMediaBackend *> made; ///< live ones; destroyed ones are null
        QList<QUrl> loads;
        int destroyed = 0;
    };

    explicit FakeMediaBackend(std::shared_ptr<Log> log) : m_log(std::move(log)) { m_log->made.append(this); }
    ~FakeMediaBackend() override
    {
        const auto at = m_log->made.indexOf(this);
        if (at >= 0)
            m_log->made[at] = nullptr;
        ++m_log->destroyed;
    }

    void load(const QUrl &url) override
    {
        url_ = url;
        m_log->loads.append(url);
    }
    void setRate(float rate) override
    {
        if (!failed_)
            rate_ = rate;
    }
    float rate() const override { return rate_; }
    void pause() override { rate_ = 0; }
    void seekExact(qint64 ms) override
    {
        seeks.append(ms);
        position_ = ms;
    }
    qint64 positionMs() const override { return position_; }
    std::optional<qint64> knownDurationMs() const override { return length_; }

    // The test's hand.
    void learnLength(qint64 ms) { length_ = ms; }
    void moveTo(qint64 ms)
    {
        position_ = ms;
        emit tick();
    }
    void reachEnd(qint64 at)
    {
        position_ = at;
        rate_ = 0;
        emit tick();
    }
    void fail(const QString &message)
    {
        failed_ = true;
        rate_ = 0;
        emit failed(message);
    }

    QUrl url_;
    QList<qint64> seeks;

private:
    std::shared_ptr<Log> m_log;
    float rate_ = 0;
    qint64 position_ = 0;
    std::optional<qint64> length_;
    bool failed_ = false;
};

inline MediaBackendFactory fakeMediaBackends(std::shared_ptr<FakeMediaBackend::Log> log)
{
    return [log] { return std::make_unique<FakeMediaBackend>(log); };
}

} // namespace Velto
