// velto-standin: the local stand-in of the Velto service, for running the app
// by hand. Tests start their own StandinServer in-process instead.

#include "DictationService.h"
#include "Seed.h"
#include "SpeechPeer.h"
#include "StandinServer.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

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
    parser.addOption(portOption);
    parser.addOption(seedOption);
    parser.addOption(speechPortOption);
    parser.process(app);

    Velto::Standin::StandinServer server;
    Velto::Standin::Seeded seeded;
    if (parser.isSet(seedOption))
        seeded = Velto::Standin::seed(server);
    const quint16 port = server.start(quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        QTextStream(stderr) << "velto-standin: cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    QTextStream(stdout) << "velto-standin listening on " << server.baseUrl().toString() << Qt::endl;
    // The speech peer opens only for speech tokens the dictation routes minted.
    Velto::Standin::SpeechPeer speech([dictation = seeded.dictation](const QString &token) {
        return dictation && dictation->isSpeechToken(token);
    });
    if (speech.start(quint16(parser.value(speechPortOption).toUInt())) == 0) {
        QTextStream(stderr) << "velto-standin: cannot listen for speech on 127.0.0.1:"
                            << parser.value(speechPortOption) << "\n";
        return 1;
    }
    QTextStream(stdout) << "velto-standin speech peer on " << speech.url().toString() << Qt::endl;
    return app.exec();
}
