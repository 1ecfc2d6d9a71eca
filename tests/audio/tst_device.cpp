#include "DeviceOutput.h"
#include "Fixtures.h"
#include "StreamPlayer.h"
#include "WaveDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The real sound device: a private PulseAudio server with a null sink, whose
// monitor records what the program plays.
class TestDevice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_silence;  // keeps the sink busy: the monitor drops the start of a stream on an idle sink
    QProcess m_recorder;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    void startRecording()
    {
        QFile::remove(path("heard.raw"));
        m_recorder.setStandardOutputFile(path("heard.raw"));
        m_recorder.start("parec", {"--device=nullsink.monitor", "--raw", "--format=s16le", "--rate=44100",
                                   "--channels=2", "--latency-msec=20"});
        QVERIFY(m_recorder.waitForStarted());
        // Recording has begun once the first sound arrives.
        QTRY_VERIFY(QFileInfo(path("heard.raw")).size() > 8820);
    }

    std::vector<qint16> stopRecording()
    {
        QTest::qWait(400);
        m_recorder.terminate();
        m_recorder.waitForFinished();
        QFile file(path("heard.raw"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        std::vector<qint16> samples(size_t(bytes.size() / 2));
        memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

    // The monitor loses what the sink rewinds when a stream starts or is
    // flushed (up to ~20 ms; pacat's own streams lose the same), so a heard
    // run may begin this much after the frame that was played first.
    static constexpr int kMonitorLoss = 44100 * 30 / 1000;

    // The first heard frame at or after `from` that was played within
    // kMonitorLoss frames after frame `value`; -1 if none. `*frame` is the
    // frame it was. Silent frames never count, though frame 0 is one.
    static qint64 findNear(const std::vector<qint16>& s, qint64 value, qint64 from, qint64* frame)
    {
        for (qint64 i = from; i < qint64(s.size()) / 2; ++i) {
            const qint16 left = s[size_t(i * 2)];
            const qint64 offset = quint16(left - value);
            if (left != 0 && s[size_t(i * 2 + 1)] == qint16(-left) && offset <= kMonitorLoss) {
                *frame = value + offset;
                return i;
            }
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
            QSKIP("PulseAudio is not installed");
        QVERIFY(m_dir.isValid());
        for (const char* sub : {"run", "state", "home"})
            QVERIFY(QDir(m_dir.path()).mkpath(sub));
        qputenv("PULSE_RUNTIME_PATH", path("run").toUtf8());
        qputenv("PULSE_STATE_PATH", path("state").toUtf8());
        qputenv("HOME", path("home").toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + path("run/native")).toUtf8());
        QProcess daemon;
        daemon.start("pulseaudio", {"-D", "--exit-idle-time=-1", "--system=false", "-n",
                                    "--load=module-null-sink sink_name=nullsink",
                                    "--load=module-native-protocol-unix"});
        QVERIFY(daemon.waitForFinished(20000));
        QTRY_VERIFY(QFile::exists(path("run/native")));
        m_silence.setStandardInputFile("/dev/zero");
        m_silence.start("pacat", {"--raw", "--format=s16le", "--rate=44100", "--channels=2"});
        QVERIFY(m_silence.waitForStarted());
        QVERIFY(Fixtures::writeWav(path("count2s.wav"), 44100, 2, Fixtures::counting(88200)));
    }

    void cleanupTestCase()
    {
        m_silence.kill();
        m_silence.waitForFinished();
        QProcess::execute("pulseaudio", {"--kill"});
    }

    // A stretch played through the device reaches the speaker whole and stops at its end.
    void rangeReachesTheDevice()
    {
        WaveDevice device(std::make_unique<DeviceOutput>());
        QSignalSpy unavailable(&device, &WaveDevice::soundUnavailable);
        startRecording();
        device.setFileName(path("count2s.wav"));
        device.Command("Open");
        device.setFrom(500);
        device.setTo(1500);
        device.Command("play");
        QTRY_COMPARE_WITH_TIMEOUT(device.Position(), qint64(1500), 3000);
        const auto heard = stopRecording();
        QCOMPARE(unavailable.count(), 0);
        qint64 first = 0;
        const qint64 start = findNear(heard, 22050, 0, &first);
        QVERIFY(start >= 0);
        // Every frame up to the last of the stretch, and then silence.
        QVERIFY(Fixtures::countsUp(heard, start, 66150 - first, first));
        const qint64 after = start + 66150 - first;
        for (qint64 i = after; i < qint64(heard.size()) / 2; ++i)
            QCOMPARE(heard[size_t(i * 2)], qint16(0));
    }

    // A seek drops what the device still holds: after the jump the old place
    // is not heard again, and the jump is heard where the position said.
    void seekDropsQueuedSound()
    {
        StreamPlayer player(std::make_unique<DeviceOutput>());
        startRecording();
        player.setSource(path("count2s.wav"));
        player.play();
        QTRY_VERIFY(player.position() > 400);
        const qint64 at = player.position();
        player.seek(1500);
        QTRY_COMPARE_WITH_TIMEOUT(player.position(), qint64(0), 3000);
        const auto heard = stopRecording();
        qint64 first = 0;
        const qint64 start = findNear(heard, 0, 0, &first);
        QVERIFY(start >= 0);
        qint64 jump = start + 1;
        while (jump < qint64(heard.size()) / 2
               && Fixtures::countOf(heard, jump) == quint16(Fixtures::countOf(heard, jump - 1) + 1))
            ++jump;
        const qint64 heardUpTo = first + (jump - 1 - start);
        // Right after the jump comes the target, and the rest of the file to its end.
        qint64 target = 0;
        const qint64 resumed = findNear(heard, 66150, jump, &target);
        QVERIFY(resumed >= 0 && resumed - jump < 2 * kMonitorLoss);
        QVERIFY(Fixtures::countsUp(heard, resumed, 88200 - target, target));
        // The listener heard the jump where the position said it was.
        qInfo() << "position at seek" << at << "ms, heard up to" << heardUpTo * 1000 / 44100 << "ms";
        QVERIFY(qAbs(heardUpTo * 1000 / 44100 - at) <= 40);
    }

    // The device going away while playing: said once, and playing goes on silently.
    void deviceLostWhilePlaying()
    {
        StreamPlayer player(std::make_unique<DeviceOutput>());
        QSignalSpy unavailable(&player, &StreamPlayer::soundUnavailable);
        player.setSource(path("count2s.wav"));
        player.play();
        QTRY_VERIFY(player.position() > 300);
        m_silence.kill();
        m_silence.waitForFinished();
        QProcess::execute("pulseaudio", {"--kill"});
        QTRY_COMPARE_WITH_TIMEOUT(unavailable.count(), 1, 3000);
        const qint64 after = player.position();
        QTRY_VERIFY(player.position() > after + 200 || player.position() == 0);
        QTRY_COMPARE_WITH_TIMEOUT(player.position(), qint64(0), 3000); // played on to the end
        QCOMPARE(unavailable.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
