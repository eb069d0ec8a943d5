// Speech messages, one a line, folded the way dictation and the live words
// fold them: decoding never fails loudly, the ledger's text is its turns'
// texts joined, a committed turn never changes, and the live words' finished
// list and partial line are what the ledger says, message after message.
// Links: velto_capture

#include "Features/Capture/LiveWords.h"
#include "Backend/Speech/SpeechProtocol.h"
#include "Backend/Speech/TurnLedger.h"
#include "FuzzCheck.h"

#include <QtCore/QStringList>

#include <cstdint>
#include <map>

using Velto::LiveWords;
using Velto::Turn;
using Velto::Cloud::CloudTurnMessage;
using Velto::Cloud::TurnLedger;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TurnLedger ledger;
    LiveWords words(Turn::Who::you);
    std::map<qint64, TurnLedger::Turn> committed;
    for (const QByteArray &line : bytes.split('\n')) {
        // A socket hands text messages on as text: what the live words see.
        const QString text = QString::fromUtf8(line);
        const std::optional<CloudTurnMessage> message = CloudTurnMessage::decode(text.toUtf8());
        words.handle(text);
        if (!message)
            continue;
        FUZZ_CHECK(CloudTurnMessage::decode(text.toUtf8()) == message);
        ledger.apply(*message);

        QStringList texts;
        QList<TurnLedger::Turn> finished;
        QString partial;
        for (const TurnLedger::Turn &turn : ledger.ordered()) {
            texts << turn.text;
            if (turn.committed)
                finished << turn;
            else
                partial = turn.text;
        }
        FUZZ_CHECK(ledger.text() == texts.join(u' '));
        for (const auto &[order, turn] : ledger.turns()) {
            if (!turn.committed)
                continue;
            const auto [seen, added] = committed.try_emplace(order, turn);
            FUZZ_CHECK(added || seen->second == turn);
        }
        // The live words fold the same messages.
        FUZZ_CHECK(words.turns().size() == finished.size());
        for (qsizetype i = 0; i < finished.size() && i < words.turns().size(); ++i)
            FUZZ_CHECK(words.turns().at(i).text == finished.at(i).text);
        FUZZ_CHECK(words.partial() == partial);
    }
    return 0;
}
