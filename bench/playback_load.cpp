// Playback load: plays a recording through the clock output for SECONDS of
// real time, then stops. Its CPU time and peak memory are read from outside
// (/usr/bin/time), the same way as for mpv, so that a short run can be
// subtracted from a long one to leave the cost of playing alone.
//
//   playback_load RECORDING SECONDS
#include "ClockOutput.h"
#include "StreamPlayer.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: playback_load RECORDING SECONDS\n");
        return 1;
    }
    StreamPlayer player(std::make_unique<ClockOutput>());
    player.setSource(args[1]);
    player.play();
    if (!player.errorText().isEmpty()) {
        std::fprintf(stderr, "playback_load: %s\n", qPrintable(player.errorText()));
        return 1;
    }
    QTimer::singleShot(int(args[2].toDouble() * 1000), Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("played to %lld ms\n", player.position());
    player.stop();
    return 0;
}
