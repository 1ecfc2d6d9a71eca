// Runs a command against a private sound server of its own, as the tests
// start them: PulseAudio, or PipeWire with its PulseAudio server
// (VOREL_SOUND_SERVER=pipewire), with a pipe sink at 44100 Hz stereo that
// plays in real time and whose recording is thrown away. The server goes when
// the command ends, or when this process is killed.
//
//   with_sound_server [--record FILE] COMMAND [ARGUMENT ...]
//
// --record keeps what the sink played in FILE (raw 16-bit stereo at 44100
// Hz; see heard_in), for trying the program by hand as a listener would.
//
// Exits with the command's status (127 when it cannot be started, 1 when the
// server cannot).
#include "SoundServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString record;
    if (args.size() >= 2 && args.first() == QLatin1String("--record")) {
        record = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: with_sound_server [--record FILE] COMMAND [ARGUMENT ...]\n");
        return 2;
    }
    SoundServer server;
    QString error;
    if (!server.start(SoundServer::Sink::Pipe, 44100, 2, &error)) {
        std::fprintf(stderr, "with_sound_server: %s\n", qPrintable(error));
        return 1;
    }
    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.start(args.takeFirst(), args);
    if (!command.waitForStarted())
        return 127;
    command.waitForFinished(-1);
    if (!record.isEmpty()) {
        const std::vector<qint16> played = server.samples();
        QFile file(record);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(played.data()), qint64(played.size() * sizeof(qint16)))
                   != qint64(played.size() * sizeof(qint16)))
            std::fprintf(stderr, "with_sound_server: cannot write %s\n", qPrintable(record));
    }
    return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : 1;
}
