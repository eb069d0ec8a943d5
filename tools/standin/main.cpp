// velto-standin: the local stand-in of the Velto service, for running the app
// by hand. Tests start their own StandinServer in-process instead.

#include "Seed.h"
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
    parser.addOption(portOption);
    parser.addOption(seedOption);
    parser.process(app);

    Velto::Standin::StandinServer server;
    if (parser.isSet(seedOption))
        Velto::Standin::seed(server);
    const quint16 port = server.start(quint16(parser.value(portOption).toUInt()));
    if (port == 0) {
        QTextStream(stderr) << "velto-standin: cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    QTextStream(stdout) << "velto-standin listening on " << server.baseUrl().toString() << Qt::endl;
    return app.exec();
}
