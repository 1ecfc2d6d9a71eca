#include "HeardFrames.h"

#include <QTest>

using Clock = HeardFrames::Clock;
using std::chrono::milliseconds;

// What the listener has heard, from a server's reports in each dialect.
// Times are milliseconds after a fixed moment; 1 frame a millisecond.
class TestHeardFrames : public QObject {
    Q_OBJECT

    const Clock::time_point t0 = Clock::now();
    Clock::time_point at(int ms) const { return t0 + milliseconds(ms); }

    HeardFrames make() const
    {
        HeardFrames heard;
        heard.setRate(1000);
        heard.flushed();
        return heard;
    }

private slots:
    // PulseAudio: the figures are the frame heard (or behind it while the
    // sink is late), and no start is said after a flush.
    void pulseAudioFigures()
    {
        HeardFrames heard = make();
        QCOMPARE(heard.heard(500, at(0)), qint64(0)); // flushed: nothing heard until the server says
        heard.measured(10, true, at(20));
        QVERIFY(heard.isMoving());
        QCOMPARE(heard.heard(500, at(20)), qint64(10));
        QCOMPARE(heard.heard(500, at(120)), qint64(110)); // runs on at the rate
        heard.measured(60, true, at(70));
        QCOMPARE(heard.heard(500, at(120)), qint64(110));
        // Taken while the sink woke 30 ms late: the figure lags, and the
        // ones before it still tell.
        heard.measured(170, true, at(200));
        QCOMPARE(heard.heard(500, at(200)), qint64(190));
        QCOMPARE(heard.heard(500, at(900)), qint64(500)); // never past what was sent
    }

    // PipeWire: figures a cycle ahead (the end of the cycle playing); the
    // start, said to the fraction of a millisecond, is what counts, and
    // the lowest figure bounds it.
    void pipeWireFigures()
    {
        HeardFrames heard = make();
        heard.measured(0, false, at(5)); // standing: says nothing
        QVERIFY(!heard.isMoving());
        heard.started(at(10));
        heard.measured(512, true, at(11)); // the first cycle reads 512 ahead
        QCOMPARE(heard.heard(5000, at(11)), qint64(1));
        QCOMPARE(heard.heard(5000, at(400)), qint64(390));
        // The sound card runs a little slow: a figure below the start's run bounds it.
        heard.measured(1000, true, at(1020));
        QCOMPARE(heard.heard(5000, at(1020)), qint64(1000));
        QCOMPARE(heard.heard(5000, at(1030)), qint64(1010));

        // On a busy machine a figure of the stream playing may come in
        // before the word that it started: the start still counts.
        heard.flushed();
        heard.measured(512, true, at(2003));
        heard.started(at(2000));
        QCOMPARE(heard.heard(5000, at(2003)), qint64(3));
        QCOMPARE(heard.heard(5000, at(2100)), qint64(100));
    }

    // Standing (corked, run dry): the next frame, less what the sink still
    // plays of what came before; a start goes on from there.
    void standingAndStartingAgain()
    {
        HeardFrames heard = make();
        heard.started(at(0));
        heard.stopped(300, 20, at(300)); // ran dry at 300, the sink holds 20 more
        QVERIFY(!heard.isMoving());
        QCOMPARE(heard.heard(300, at(300)), qint64(280));
        QCOMPARE(heard.heard(300, at(310)), qint64(290));
        QCOMPARE(heard.heard(300, at(400)), qint64(300));
        heard.started(at(500));
        QCOMPARE(heard.heard(900, at(600)), qint64(400));
        heard.measured(450, true, at(650));
        QCOMPARE(heard.heard(900, at(700)), qint64(500));
        heard.flushed();
        QCOMPARE(heard.heard(900, at(700)), qint64(0));
        QVERIFY(!heard.isMoving());
    }
};

QTEST_APPLESS_MAIN(TestHeardFrames)
#include "tst_heard_frames.moc"
