// velto-standin: the local stand-in of the Velto service, for running the app
// by hand. Tests start their own StandinServer in-process instead.

#include "CueService.h"
#include "DictationService.h"
#include "Hearing.h"
#include "LiveWordsSeed.h"
#include "NotesService.h"
#include "Seed.h"
#include "UpdateFeedRoute.h"
#include "SelfTestSeed.h"
#include "SpeechPeer.h"
#include "StandinServer.h"
#include "StateFolder.h"
#include "UploadService.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <memory>

// Sets up the whole local service from the command line, then hands control to the Qt event loop.
// The order matters: options are parsed, the demo data is seeded when an option asks for it, and
// the kept notes are opened. Tokens, update archives and scripted faults are then laid on that
// seeded data, and only after that do the server and the speech peer listen. Self-test, live words
// and hearing are attached last, because they need the running peer. A failing step prints its
// reason to stderr and returns 1 before the loop starts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the Velto service"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Serve the demo data set."));
    QCommandLineOption speechPortOption(QStringLiteral("speech-port"),
                                        QStringLiteral("Port of the speech peer on 127.0.0.1 (0 picks one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption stateOption(QStringLiteral("state"),
                                   QStringLiteral(
                                       "Folder where the seeded service keeps its notes between runs (default: %1).")
                                       .arg(Velto::Standin::defaultStateFolder()),
                                   QStringLiteral("folder"), Velto::Standin::defaultStateFolder());
    // Read only when the notes folder is opened, so it has no effect together with --ephemeral or
    // without a seed.
    QCommandLineOption freshOption(QStringLiteral("fresh"),
                                   QStringLiteral("Forget the notes kept by earlier runs and start from the seed."));
    QCommandLineOption ephemeralOption(QStringLiteral("ephemeral"),
                                       QStringLiteral("Keep nothing between runs: every run starts from the seed."));
    QCommandLineOption statsFailOption(QStringLiteral("fail-dictation-stats"),
                                       QStringLiteral("Fail the first <n> dictation statistics requests."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption cueFaultOption(
        QStringLiteral("cue-fault"),
        QStringLiteral("Make the next request of its route go wrong (repeatable): refuse-watch, slow-watch, "
                       "slow-heard, bad-decision, slow-answer, chat-error, slow-next."),
        QStringLiteral("fault"));
    QCommandLineOption liveWordsOption(QStringLiteral("live-words-seed"),
                                       QStringLiteral(
                                           "Answer every speech socket as the live-words self-test's service: %1.")
                                           .arg(Velto::Standin::LiveWordsSeed::modeNames().join(QStringLiteral(", "))),
                                       QStringLiteral("mode"));
    parser.addOption(liveWordsOption);
    QCommandLineOption selfTestOption(
        QStringLiteral("dictation-selftest"),
        QStringLiteral("Hear the app's dictation self-test: each dictation is its next sentence (implies --seed)."));
    parser.addOption(selfTestOption);
    QCommandLineOption updateFromOption(
        QStringLiteral("update-from"),
        QStringLiteral("Serve every offered update as a real archive of the per-user install in <prefix>, signed "
                       "with the stand-in's own key (implies --seed)."),
        QStringLiteral("prefix"));
    parser.addOption(updateFromOption);
    QCommandLineOption tokenOption(
        QStringLiteral("token"),
        QStringLiteral("Take <token> as a live sign-in of the first account, or of account <id> given as "
                       "<token>=<id> (repeatable; implies --seed). Any other token is refused."),
        QStringLiteral("token"));
    parser.addOption(tokenOption);
    parser.addOption(cueFaultOption);
    parser.addOption(statsFailOption);
    parser.addOption(portOption);
    parser.addOption(seedOption);
    parser.addOption(speechPortOption);
    parser.addOption(stateOption);
    parser.addOption(freshOption);
    parser.addOption(ephemeralOption);
    // Ends the process itself on --help or an unknown option, so each option has to be added
    // before this call.
    parser.process(app);

    Velto::Standin::StandinServer server;
    // Stays default-constructed when no option asks for the seed. Later code therefore tests its
    // members before use, except where the option at hand already implies the seed.
    Velto::Standin::Seeded seeded;
    // Declared outside the block because it must live as long as the service runs, and because the
    // choice of recordings folder below asks whether it exists.
    std::unique_ptr<Velto::Standin::StateFolder> state;
    // These four options bring in the seed. The others do not: --state on its own opens no folder,
    // for example.
    if (parser.isSet(seedOption) || parser.isSet(selfTestOption) || parser.isSet(updateFromOption)
        || parser.isSet(tokenOption)) {
        seeded = Velto::Standin::seed(server);
        if (!parser.isSet(ephemeralOption)) {
            state = std::make_unique<Velto::Standin::StateFolder>(parser.value(stateOption), seeded.notes,
                                                                  seeded.notesService, seeded.sending, seeded.accounts);
            QString error;
            if (!state->open(parser.isSet(freshOption), &error)) {
                QTextStream(stderr) << "velto-standin: " << error << "\n";
                return 1;
            }
            QTextStream(stdout) << "velto-standin keeps its notes in " << state->notesFile() << Qt::endl;
        }
    }
    for (const QString &given : parser.values(tokenOption)) {
        // Splits at the first '=' only: "abc=usr_demo" is token "abc" for account "usr_demo", and
        // "a=b=c" is token "a" for account "b=c". Without '=' the whole text is the token and the
        // account stays empty. A token option implies the seed, so the accounts are there whenever
        // this loop has something to do.
        const qsizetype eq = given.indexOf(u'=');
        const QString token = eq < 0 ? given : given.left(eq);
        const QString account = eq < 0 ? QString() : given.mid(eq + 1);
        if (!seeded.accounts->admit(token, account)) {
            QTextStream(stderr) << "velto-standin: no such account for --token: " << account << "\n";
            return 1;
        }
    }
    if (parser.isSet(updateFromOption)) {
        QString error;
        const std::optional<Velto::Standin::UpdateKey> key = Velto::Standin::UpdateKey::built(&error);
        // The missing key is tested first, so it is never dereferenced. Both steps report through
        // the same error text, and whichever failed is the one printed.
        if (!key || !seeded.updates->serveArchivesOf(parser.value(updateFromOption), *key, &error)) {
            QTextStream(stderr) << "velto-standin: cannot serve update archives: " << error << "\n";
            return 1;
        }
        QTextStream(stdout) << "velto-standin serves signed update archives of " << parser.value(updateFromOption)
                            << Qt::endl;
    }
    // Text that is not a number is read as 0, the same as leaving the option out.
    if (seeded.dictation)
        seeded.dictation->failStats(parser.value(statsFailOption).toInt());
    for (const QString &name : parser.values(cueFaultOption)) {
        const std::optional<Velto::Standin::CueService::Fault> fault = Velto::Standin::CueService::faultNamed(name);
        // Refuses an unknown name as well as a known one given without a seed, since there is then
        // no cue service to script. Faults are scripted in the order given on the command line.
        if (!fault || !seeded.cue) {
            QTextStream(stderr) << "velto-standin: no such cue fault (or no seed): " << name << "\n";
            return 1;
        }
        seeded.cue->script(*fault);
    }
    // Zero means two things here: passed in, it asks for a free port; returned, it means that
    // listening failed.
    const quint16 port = server.start(quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        QTextStream(stderr) << "velto-standin: cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    // Prints the address really in use, which a caller who left the port at 0 cannot know
    // beforehand. Qt::endl also flushes, so a script reading the output through a pipe sees the
    // line at once.
    QTextStream(stdout) << "velto-standin listening on " << server.baseUrl().toString() << Qt::endl;
    // The speech peer opens only for speech tokens the dictation routes minted.
    Velto::Standin::SpeechPeer speech(
        [dictation = seeded.dictation](const QString &token) { return dictation && dictation->isSpeechToken(token); });
    // The peer listens even without a seed, but the token check above then has no dictation
    // service to ask and answers false for each token.
    if (speech.start(quint16(parser.value(speechPortOption).toUInt())) == 0) {
        QTextStream(stderr) << "velto-standin: cannot listen for speech on 127.0.0.1:" << parser.value(speechPortOption)
                            << "\n";
        return 1;
    }
    QTextStream(stdout) << "velto-standin speech peer on " << speech.url().toString() << Qt::endl;
    if (parser.isSet(liveWordsOption)) {
        const auto mode = Velto::Standin::LiveWordsSeed::modeNamed(parser.value(liveWordsOption));
        if (!mode) {
            QTextStream(stderr) << "velto-standin: no such live-words seed: " << parser.value(liveWordsOption) << "\n";
            return 1;
        }
        // This option does not imply the seed, so the dictation pointer passed here can be null.
        Velto::Standin::LiveWordsSeed::install(speech, seeded.dictation.get(), *mode);
    }
    if (parser.isSet(selfTestOption)) {
        // The peer and the dictation service share this one object, so both work from the same
        // self-test state. Giving each its own would let them drift apart.
        auto selfTest = std::make_shared<Velto::Standin::SelfTestSeed>();
        speech.selfTestWith(selfTest);
        seeded.dictation->selfTestWith(selfTest);
        // The app's own voice commands ("new paragraph" among them), not the demo's.
        seeded.dictation->setTokenExtras({}, {});
        QTextStream(stdout) << "velto-standin hears the dictation self-test's sentences" << Qt::endl;
    }
    // Speech and recordings are heard with the app's own recogniser when it
    // is installed; without it the peer speaks its seeded sentence and a
    // new recording's note has no transcript.
    QString unheard;
    // Lives until main returns and then deletes its folder with the recordings in it. Declared
    // inside the branch below, it would be gone before the first request.
    QTemporaryDir recordingsForThisRun;
    // When no recogniser is found, the reason is left in `unheard` for the message in the else
    // branch.
    if (const std::shared_ptr<Velto::Standin::Hearing> hearing = Velto::Standin::Hearing::installed(&unheard)) {
        hearing->warm();
        speech.hearWith(hearing);
        if (seeded.dictation)
            seeded.dictation->hearWith(hearing);
        if (seeded.uploads) {
            // With kept notes, recordings sit beside the notes file: /tmp/s/notes.json gives
            // /tmp/s/recordings. With --ephemeral there is no state, so they go to the temporary
            // folder and vanish with the run.
            const QString recordings = state
                                           ? QFileInfo(state->notesFile()).dir().filePath(QStringLiteral("recordings"))
                                           : recordingsForThisRun.path();
            seeded.uploads->hearWith(hearing, recordings);
            // Must be the same folder the upload service was just given, so that both services
            // mean the same files.
            seeded.notesService->setRecordings(recordings);
        }
        QTextStream(stdout) << "velto-standin hears speech and recordings on this computer" << Qt::endl;
    } else {
        QTextStream(stdout) << "velto-standin hears nothing (" << unheard
                            << "): the speech peer answers with its seeded sentence and new notes get no transcript"
                            << Qt::endl;
    }
    // The server, peer, state and temporary folder are locals of main, so they stay alive while
    // this call runs and are destroyed once it returns.
    return app.exec();
}
