#include "SoundServer.h"

#include <QCoreApplication>

#include <cstdio>

// Starts a private sound server, prints its daemons' process ids on one
// line and waits to be killed: the test that starts it checks that the
// daemons die with it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SoundServer server;
    QString error;
    if (!server.start(SoundServer::Sink::Pipe, 44100, 2, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (qint64 id : server.processIds())
        std::printf("%lld ", id);
    std::printf("\n");
    std::fflush(stdout);
    return app.exec();
}
