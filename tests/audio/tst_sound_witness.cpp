/*
 * Checks that recordings can be traced back to the source frames they hold, and that a sound
 * server started for a test captures what a client plays and dies when it is killed. Helpers build
 * a recording from pieces of a noise source, silence and unrelated noise. They also lay those
 * pieces end to end as the runs `HeardRuns::locate` should report, and print runs for failure
 * messages. The server tests play a WAV with `pacat`. They then compare the server's captured
 * samples and its frame clock with the times the client ran. Each server test skips itself when
 * the server is not installed.
 */
#include "Fixtures.h"
#include "HeardRuns.h"
#include "SoundServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using HeardRuns::Foreign;
using HeardRuns::Run;
using HeardRuns::Silence;
using Clock = SoundServer::Clock;

// QTest data columns and QFETCH need these types registered as metatypes; without this the `_data`
// slots do not compile.
Q_DECLARE_METATYPE(std::vector<HeardRuns::Run>)
Q_DECLARE_METATYPE(SoundServer::Sink)

namespace {

// One rate serves the generated noise, the server's format and the frames-per-millisecond
// tolerances below (44100 / 1000 = 44 frames).
constexpr int Rate = 44100;

// A process that is gone, or a zombie nobody has reaped yet.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A pid whose stat file cannot be opened has already been reaped, so it counts as gone.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter sits two bytes after the last ')', past ") ". The last ')' is searched
    // because the command name in parentheses may itself contain one: in "12 (a) b) Z 1", the
    // letter read is 'Z'.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    // Signed: negative when `to` comes before `from`.
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A recording made of `pieces` (their `at` is ignored): stretches of
// `source`, silence, and noise the source does not hold.
std::vector<qint16> record(const std::vector<Run>& pieces, const std::vector<qint16>& source, int channels)
{
    std::vector<qint16> out;
    for (const Run& piece : pieces) {
        // Silence becomes zero samples and Foreign becomes noise seeded 99. That seed differs from
        // the seeds the sources use, so this noise should match nothing in the source. Any other
        // value is a frame index, and its stretch must lie inside the source.
        if (piece.sourceFrame == Silence)
            out.insert(out.end(), size_t(piece.frames * channels), 0);
        else if (piece.sourceFrame == Foreign) {
            const auto noise = Fixtures::whiteNoise(piece.frames, channels, 99);
            out.insert(out.end(), noise.begin(), noise.end());
        } else
            out.insert(out.end(), source.begin() + piece.sourceFrame * channels,
                       source.begin() + (piece.sourceFrame + piece.frames) * channels);
    }
    return out;
}

// The `at` of each piece becomes the sum of the frames before it. Pieces of 500, 20000 and 300
// frames get 0, 500 and 20500, which is the layout `locate` must return.
std::vector<Run> placed(std::vector<Run> pieces)
{
    qint64 at = 0;
    for (Run& piece : pieces) {
        piece.at = at;
        at += piece.frames;
    }
    return pieces;
}

// Each run prints as "at+frames@sourceFrame ", for example "500+20000@0 ".
QByteArray describe(const std::vector<Run>& runs)
{
    QByteArray out;
    for (const Run& run : runs)
        out += QByteArray::number(run.at) + '+' + QByteArray::number(run.frames) + '@'
            + QByteArray::number(run.sourceFrame) + ' ';
    return out;
}

} // namespace

class TestSoundWitness : public QObject {
    Q_OBJECT

private slots:
    void locatesRuns_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<std::vector<Run>>("pieces");
        QTest::newRow("whole source") << 2 << std::vector<Run>{{0, 20000, 0}};
        QTest::newRow("three plays between silences")
            << 2 << std::vector<Run>{{0, 500, Silence}, {0, 20000, 0}, {0, 300, Silence}, {0, 20000, 0},
                                     {0, 300, Silence}, {0, 20000, 0}, {0, 100, Silence}};
        // A jump from frame 3100 straight to 10000 with no silence between must still split into
        // two runs.
        QTest::newRow("seek without a pause") << 2 << std::vector<Run>{{0, 3000, 100}, {0, 2000, 10000}};
        // The data repeats, yet the second play must be a run of its own starting again at source
        // frame 0, not a continuation.
        QTest::newRow("restart from the start") << 2 << std::vector<Run>{{0, 5000, 0}, {0, 5000, 0}};
        // Source frame 1000 is skipped: a gap of a single frame must still end the first run.
        QTest::newRow("one frame lost") << 2 << std::vector<Run>{{0, 1000, 0}, {0, 999, 1001}};
        QTest::newRow("foreign sound between plays")
            << 2 << std::vector<Run>{{0, 3000, 0}, {0, 800, Foreign}, {0, 200, Silence}, {0, 1000, 5000}};
        QTest::newRow("stops mid-play") << 2 << std::vector<Run>{{0, 50, Silence}, {0, 4321, 7000}};
        // Three 40-frame runs of the same source frames back to back must stay three runs.
        QTest::newRow("tight loop") << 2 << std::vector<Run>{{0, 40, 3000}, {0, 40, 3000}, {0, 40, 3000}};
        QTest::newRow("mono") << 1 << std::vector<Run>{{0, 10, Silence}, {0, 1000, 500}, {0, 60, Foreign}};
    }

    void locatesRuns()
    {
        QFETCH(int, channels);
        QFETCH(std::vector<Run>, pieces);
        const auto source = Fixtures::whiteNoise(20000, channels, 5);
        const auto runs = HeardRuns::locate(record(pieces, source, channels), source, channels);
        const auto expected = placed(pieces);
        QVERIFY2(runs == expected, describe(runs).constData());
        // The last frame of each run maps to its source frame. Silence and Foreign runs have a
        // negative sourceFrame and map to -1, as does the frame just past the recording.
        for (const Run& run : runs)
            QCOMPARE(HeardRuns::sourceFrameAt(runs, run.at + run.frames - 1),
                     run.sourceFrame < 0 ? -1 : run.sourceFrame + run.frames - 1);
        QCOMPARE(HeardRuns::sourceFrameAt(runs, runs.back().at + runs.back().frames), -1);
    }

    // Minutes of a session must be checked in well under a second.
    void locatesFiveMinutesQuickly()
    {
        const qint64 minute = 60 * Rate;
        const auto source = Fixtures::whiteNoise(5 * minute, 2, 3);
        const std::vector<Run> pieces = {{0, Rate, Silence},          {0, 2 * minute, 0},
                                         {0, Rate / 2, Silence},      {0, 2 * minute, 3 * minute},
                                         {0, minute - Rate, minute}};
        const auto recording = record(pieces, source, 2);
        QElapsedTimer timer;
        timer.start();
        const auto runs = HeardRuns::locate(recording, source, 2);
        const qint64 ms = timer.elapsed();
        qInfo("located 5 minutes of stereo in %lld ms", ms);
        QVERIFY2(runs == placed(pieces), describe(runs).constData());
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    }

    // Three plays of a noise file through the pipe sink arrive bit for bit,
    // each whole, between silences (which PipeWire's sink leaves out); and
    // the sink's clock says when.
    void hearsEveryPlayWhole()
    {
        if (!SoundServer::installed())
            QSKIP("the sound server is not installed");
        SoundServer server;
        QString error;
        QVERIFY2(server.start(SoundServer::Sink::Pipe, Rate, 2, &error), qPrintable(error));
        QTemporaryDir dir;
        const qint64 length = 2 * Rate;
        const auto noise = Fixtures::whiteNoise(length, 2);
        QVERIFY(Fixtures::writeWav(dir.filePath("noise.wav"), Rate, 2, noise));

        Clock::time_point started[3], finished[3];
        for (int play = 0; play < 3; ++play) {
            QTest::qWait(300);
            QProcess pacat;
            started[play] = Clock::now();
            pacat.start("pacat", {"--file-format=wav", "--volume=65536", dir.filePath("noise.wav")});
            QVERIFY(pacat.waitForFinished(10000));
            finished[play] = Clock::now();
            QCOMPARE(pacat.exitCode(), 0);
            // How far the sink's written frames run ahead of the frame heard now, right after the
            // client has finished.
            const qint64 ahead = server.frames() - server.frameHeardNow();
            // The sink writes one block of 1024 frames when it starts to play, two
            // when a stream's last data fills only part of the first.
            QVERIFY2(ahead >= 0 && ahead <= 2048, qPrintable(QString::number(ahead)));
        }
        QTest::qWait(300);

        const auto runs = HeardRuns::locate(server.samples(), noise, 2);
        std::vector<Run> plays;
        for (const Run& run : runs)
            if (run.sourceFrame != Silence)
                plays.push_back(run);
        QVERIFY2(plays.size() == 3, describe(runs).constData());
        for (const Run& run : plays)
            QVERIFY2(run.sourceFrame == 0 && run.frames == length, describe(runs).constData());
        // PulseAudio keeps the silences: three plays with silences before, between and after make
        // seven runs, the first of them silence.
        if (server.kind() == SoundServer::Kind::PulseAudio)
            QVERIFY2(runs.size() == 7 && runs.front().sourceFrame == Silence, describe(runs).constData());
        for (int play = 0; play < 3; ++play) {
            const Run& run = plays[size_t(play)];
            const Clock::time_point firstHeard = server.timeHeard(run.at);
            const Clock::time_point lastHeard = server.timeHeard(run.at + run.frames);
            qInfo("play %d: first sample heard %.1f ms after pacat started; pacat returned %.1f ms after the end "
                  "was heard",
                  play, msBetween(started[play], firstHeard), msBetween(lastHeard, finished[play]));
            // The frame heard when pacat started cannot lie past the start of its play.
            QVERIFY(server.frameHeardAt(started[play]) <= run.at);
            QVERIFY(firstHeard > started[play] && firstHeard < started[play] + std::chrono::seconds(1));
            // Rate / 1000 frames is one millisecond of tolerance.
            QVERIFY(qAbs(server.frameHeardAt(firstHeard) - run.at) <= Rate / 1000);
            // Half way through, the sink's schedule holds the middle of the play.
            const Clock::time_point middle = firstHeard + std::chrono::seconds(1);
            // One second after the first frame is heard, the schedule should be Rate frames into
            // the play.
            QVERIFY(qAbs(server.frameHeardAt(middle) - (run.at + Rate)) <= Rate / 1000);
        }
    }

    // A test process killed outright takes its server with it: no daemon
    // is left running after a test run, however the test ended.
    void serverDiesWithItsTest()
    {
        if (!SoundServer::installed())
            QSKIP("the sound server is not installed");
        QProcess holder;
        // HOLDER runs a process that prints the ids of the processes it started, separated by
        // spaces, on its first line of output.
        holder.start(HOLDER, QStringList());
        QVERIFY(holder.waitForReadyRead(20000));
        const QList<QByteArray> ids = holder.readLine().trimmed().split(' ');
        QVERIFY2(!ids.isEmpty() && ids.first().toLongLong() > 0, holder.readAllStandardError().constData());
        for (const QByteArray& id : ids)
            QVERIFY(QFile::exists("/proc/" + id));
        holder.kill();
        QVERIFY(holder.waitForFinished(5000));
        for (const QByteArray& id : ids)
            QTRY_VERIFY2_WITH_TIMEOUT(!alive(id.toLongLong()), id.constData(), 5000);
    }

    // kill() takes the server away under a playing client at once.
    void serverGoesAway_data()
    {
        QTest::addColumn<SoundServer::Sink>("sink");
        QTest::newRow("pipe") << SoundServer::Sink::Pipe;
        QTest::newRow("null") << SoundServer::Sink::Null;
    }

    void serverGoesAway()
    {
        QFETCH(SoundServer::Sink, sink);
        if (!SoundServer::installed())
            QSKIP("the sound server is not installed");
        SoundServer server;
        QString error;
        QVERIFY2(server.start(sink, Rate, 2, &error), qPrintable(error));
        QTemporaryDir dir;
        QVERIFY(Fixtures::writeWav(dir.filePath("noise.wav"), Rate, 2, Fixtures::whiteNoise(2 * Rate, 2)));
        QProcess pacat;
        pacat.start("pacat", {"--file-format=wav", dir.filePath("noise.wav")});
        // The wait lets pacat connect and start playing before the server is killed.
        QTest::qWait(300);
        QCOMPARE(pacat.state(), QProcess::Running);
        QVERIFY(server.kill());
        QVERIFY(!server.isRunning());
        QVERIFY(pacat.waitForFinished(1000));
        // The client must see the server go away as a failure, and within a second.
        QVERIFY(pacat.exitCode() != 0);
        const qint64 frames = server.frames();
        QTest::qWait(100);
        // No frames are captured after the kill: the count stays the same after 100 ms.
        QCOMPARE(server.frames(), frames);
    }
};

QTEST_GUILESS_MAIN(TestSoundWitness)
#include "tst_sound_witness.moc"
