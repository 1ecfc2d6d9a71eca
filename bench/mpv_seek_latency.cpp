// mpv's seek latency on the same targets: mpv plays with its null output
// (real-time, like ours), and each exact seek is timed from sending the
// command over mpv's JSON IPC to mpv's "playback-restart" event, which it
// sends once sound flows again from the new place.
//
//   mpv_seek_latency RECORDING TARGET_MS...
#include "Summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

void fail(const QString& what)
{
    std::fprintf(stderr, "mpv_seek_latency: %s\n", qPrintable(what));
    std::exit(1);
}

// mpv's IPC reads one JSON message per line, so each message is written compact with a trailing
// newline; the 1000 ms write wait's result is not checked.
void send(QLocalSocket& socket, const QJsonObject& message)
{
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    socket.waitForBytesWritten(1000);
}

// Reads mpv's messages until the event `name`; false on a timeout. A reply
// that reports an error fails the run.
bool waitForEvent(QLocalSocket& socket, const QString& name, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // Only whole lines are parsed; a partial message stays buffered until its newline arrives.
        // Messages that are neither the awaited event nor an error reply are discarded.
        while (socket.canReadLine()) {
            const QJsonObject message = QJsonDocument::fromJson(socket.readLine()).object();
            if (message.value("event").toString() == name)
                return true;
            // Command replies carry an "error" field that reads "success" when the command worked,
            // so any other value ends the run.
            if (message.contains("error") && message.value("error").toString() != "success")
                fail(QStringLiteral("mpv: %1").arg(message.value("error").toString()));
        }
        // The 10 ms wait keeps the loop returning often enough to notice the timeout.
        socket.waitForReadyRead(10);
    }
    return false;
}

// Discards everything mpv sends for `ms` milliseconds, so that a late event left over from before
// is not taken as the answer to the next seek.
void drainFor(QLocalSocket& socket, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        socket.waitForReadyRead(5);
        socket.readAll();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        fail(QStringLiteral("usage: mpv_seek_latency RECORDING TARGET_MS..."));

    // The process id in the name keeps two concurrent runs from sharing a socket.
    const QString server = QDir::temp().filePath(QStringLiteral("mpv-seek-%1.sock").arg(app.applicationPid()));
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mpv.start(QStringLiteral("mpv"), {"--no-config", "--no-video", "--really-quiet", "--ao=null", "--keep-open=yes",
                                      "--input-ipc-server=" + server, args[1]});
    if (!mpv.waitForStarted())
        fail(QStringLiteral("cannot start mpv"));

    QLocalSocket socket;
    QElapsedTimer connecting;
    connecting.start();
    // mpv creates its IPC socket some time after it starts, so connecting is retried every 20 ms,
    // for up to 5 s.
    while (socket.state() != QLocalSocket::ConnectedState) {
        socket.connectToServer(server);
        if (socket.waitForConnected(100))
            break;
        if (connecting.elapsed() > 5000)
            fail(QStringLiteral("mpv never opened its IPC socket"));
        QThread::msleep(20);
    }
    if (!waitForEvent(socket, "playback-restart", 5000))
        fail(QStringLiteral("mpv never started playing"));
    drainFor(socket, 1000);

    std::vector<double> latencies;
    for (int i = 2; i < args.size(); ++i) {
        // TARGET_MS becomes seconds for mpv's seek command, e.g. "1500" gives 1.5.
        const double seconds = args[i].toLongLong() / 1000.0;
        QElapsedTimer timer;
        // The timer starts before the command is sent, so each latency includes writing it to the
        // socket.
        timer.start();
        send(socket, {{"command", QJsonArray{"seek", seconds, "absolute+exact"}}});
        if (!waitForEvent(socket, "playback-restart", 5000))
            fail(QStringLiteral("mpv never restarted after the seek to %1 ms").arg(args[i]));
        const double ms = timer.nsecsElapsed() / 1e6;
        latencies.push_back(ms);
        std::printf("seek to %8s ms: playback-restart after %.3f ms\n", qPrintable(args[i]), ms);
        // Lets playback run for 150 ms at the new place before the next seek, and drops what
        // arrived meanwhile.
        drainFor(socket, 150);
    }
    send(socket, {{"command", QJsonArray{"quit"}}});
    mpv.waitForFinished(5000);

    const Summary s = Summary::of(latencies);
    std::printf("summary median_ms=%.3f min_ms=%.3f worst_ms=%.3f\n", s.median, s.min, s.max);
    return 0;
}
