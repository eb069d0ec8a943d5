#pragma once

#include "SpeechPeer.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <optional>

namespace Velto::Standin {

class DictationService;

/// The speech service of the live-words self-test. The peer can't
/// recognise speech, so each connection it takes stands for the next of the
/// test's three spoken cases (Hindi, Hinglish, English, then round again):
/// once speech-level audio arrives after the leading silence, while audio
/// still flows, it commits the case's first words, and it sends the rest as
/// the final turn on Terminate (one message), then ends the session. A mode
/// makes it fail the way the test must notice.
class LiveWordsSeed final : public SpeechPeer::Seed {
public:
    enum class Mode {
        words,        ///< the case's words, as above
        romanised,    ///< the same with the Hindi case in Latin letters
        lateCommit,   ///< the first line only commits on Terminate
        refusedToken, ///< every handshake is refused (401)
        settingsOff,  ///< the dictation settings keep speech on the computer
        dropped,      ///< the connection drops at the first speech
        silent,       ///< no answer at all, not even on Terminate
    };

    /// What the service "hears" for one case: a line committed while the
    /// words come, then the rest.
    struct Heard {
        QString first;
        QString rest;
    };
    /// The three cases' words, the Hindi one romanised (with capitals) or in
    /// its own script.
    static QList<Heard> cases(bool romanised);
    /// Peak sample from which a frame counts as speech.
    static constexpr int speechLevel = 1000;
    /// Speech frames before the first line commits.
    static constexpr int commitAfterFrames = 3;

    static std::optional<Mode> modeNamed(const QString &name);
    /// "words", "romanised", "late-commit", "refused-token", "settings-off",
    /// "dropped", "silent".
    static QStringList modeNames();

    /// Seeds `peer`; for settingsOff also switches `dictation`'s settings.
    static std::shared_ptr<LiveWordsSeed> install(SpeechPeer &peer, DictationService *dictation, Mode mode);

    explicit LiveWordsSeed(Mode mode) : m_mode(mode) {}

    bool refuses(const SpeechPeer::Record &) override { return m_mode == Mode::refusedToken; }
    void opened(SpeechPeer &peer, int index) override;
    void frame(SpeechPeer &peer, int index) override;
    void text(SpeechPeer &peer, int index, const QString &text) override;

private:
    struct Connection {
        int caseIndex = 0;
        int speechFrames = 0;
        bool committed = false;
        bool ended = false;
    };

    Mode m_mode;
    int m_taken = 0;
    std::map<int, Connection> m_connections;
};

} // namespace Velto::Standin
