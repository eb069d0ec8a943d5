#include "Backend/Backend.h"

#include <gtest/gtest.h>

namespace {

// Where the speech socket goes: plain ws:// only to a loopback host.
TEST(SpeechBaseUrl, LoopbackKeepsWsOthersGetTls)
{
    const QList<std::pair<QString, QString>> cases{
        {"", "ws://127.0.0.1:8766"},
        {"http://127.0.0.1:9000", "ws://127.0.0.1:8766"},
        {"not a url", "ws://127.0.0.1:8766"},
        {"ws://127.0.0.1:9000/x?token=y#z", "ws://127.0.0.1:9000"},
        {"ws://localhost:9000", "ws://localhost:9000"},
        {"ws://[::1]:9000", "ws://[::1]:9000"},
        {"ws://127.0.0.1.example.com", "wss://127.0.0.1.example.com"},
        {"ws://speech.example.com:8080", "wss://speech.example.com:8080"},
        {"wss://user:secret@speech.example.com", "wss://speech.example.com"},
    };
    for (const auto &[in, out] : cases) {
        const Velto::Backend::BaseUrls urls{QUrl(), QUrl(), QUrl(in)};
        EXPECT_EQ(urls.speech.toString(), out) << in.toStdString();
    }
}

} // namespace
