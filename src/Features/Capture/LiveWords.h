#pragma once

#include "Features/Dictation/Mic/Stream.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace Velto {

/// The live words of one side of a recording. This build streams nothing:
/// start() keeps the side's 16 kHz feed until stop() and returns at once.
class LiveWords : public QObject {
    Q_OBJECT
public:
    enum class Who { you, other };

    explicit LiveWords(Who who, QString name = {}, QObject *parent = nullptr)
        : QObject(parent), m_who(who), m_name(std::move(name))
    {
    }

    Who who() const { return m_who; }
    QString name() const { return m_name; }
    bool running() const { return m_running; }

    QCoro::Task<> start(Stream<QByteArray> feed, std::function<qint64()> clock);
    QCoro::Task<> stop();

    /// Awaited at the beginning of start(): tests hold a start here to see
    /// what a stop in the meantime does.
    std::function<QCoro::Task<>()> startGate;

private:
    Who m_who;
    QString m_name;
    bool m_running = false;
    Stream<QByteArray> m_feed;
    std::function<qint64()> m_clock;
};

} // namespace Velto
