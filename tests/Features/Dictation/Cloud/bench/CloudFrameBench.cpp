// Cost of one 3,200-byte audio frame on its way to the speech socket over
// loopback: through the send queue into the socket, and on through the
// whole stream (microphone stream, queue, socket) until the peer has it.
// Run by hand: velto_cloud_frame_bench [--benchmark_filter=...]

#include "Features/Dictation/Cloud/CloudSendQueue.h"
#include "Features/Dictation/Cloud/CloudStream.h"
#include "Platform/Clock.h"
#include "Platform/WebSocket/WebSocket.h"
#include "SpeechPeer.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <climits>

using namespace Velto;
using namespace Velto::Cloud;
using Velto::Standin::SpeechPeer;

namespace {

template <typename Condition>
void spin(Condition done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QUrl socketUrl(const SpeechPeer &peer)
{
    QUrl url = peer.url();
    url.setPath("/v3/ws");
    url.setQuery("token=bench");
    return url;
}

// The queue and the socket: from send() until the socket took the frame.
void BM_QueueToSocket(benchmark::State &state)
{
    SpeechPeer peer([](const QString &) { return true; });
    peer.setScript({SpeechPeer::Step::onConnect({})});
    peer.start();
    Platform::SystemWebSockets sockets;
    auto socket = sockets.create();
    bool opened = false;
    QObject::connect(socket.get(), &Platform::WebSocket::opened, [&] { opened = true; });
    socket->open(socketUrl(peer));
    spin([&] { return opened; });
    QObject home;
    Platform::WebSocket *raw = socket.get();
    auto queue = CloudSendQueue::create(
        [raw](CloudSendQueue::Item item) { return raw->sendBinary(std::get<CloudSendQueue::Audio>(item).bytes); },
        &home);
    const QByteArray frame(3200, 'x');
    int sent = 0;
    for (auto _ : state) {
        queue->send({CloudSendQueue::Audio{frame}});
        ++sent;
        spin([&] { return queue->sent() == sent; });
    }
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_QueueToSocket)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The whole stream: from the microphone's stream until the peer read it.
void BM_StreamToPeer(benchmark::State &state)
{
    SpeechPeer peer([](const QString &) { return true; });
    peer.setScript({SpeechPeer::Step::onConnect({SpeechPeer::Action::text(SpeechPeer::begin())})});
    peer.start();
    Platform::SystemWebSockets sockets;
    Platform::SystemClock clock;
    CloudStream stream(sockets, clock, peer.url(), [](const QString &) {});
    auto mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
    stream.start("bench", "en", {}, {}, Stream<QByteArray>(mic));
    spin([&] { return stream.isOpen(); });
    const QByteArray frame(3200, 'x');
    int sent = 0;
    for (auto _ : state) {
        mic->yield(frame);
        ++sent;
        spin([&] { return peer.connections().last().frames.size() == sent; });
    }
    state.SetItemsProcessed(sent);
    stream.cancel();
}
BENCHMARK(BM_StreamToPeer)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace
