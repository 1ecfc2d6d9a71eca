// Runs a command against a private sound server of its own, as the tests
// start them: PulseAudio, or PipeWire with its PulseAudio server
// (VOREL_SOUND_SERVER=pipewire), with a pipe sink at 44100 Hz stereo that
// plays in real time and whose recording is thrown away. The server goes when
// the command ends, or when this process is killed.
//
//   with_sound_server COMMAND [ARGUMENT ...]
//
// Exits with the command's status (127 when it cannot be started, 1 when the
// server cannot).
#include "SoundServer.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: with_sound_server COMMAND [ARGUMENT ...]\n");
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
    return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : 1;
}
