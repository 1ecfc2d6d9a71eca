#include "Decoder.h"
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

#include <sys/resource.h>

using Fixtures::bestLag;

namespace {
// What the learner is told of a file FFmpeg cannot make out, and of one in which it finds no sound.
const QString kUnrecognised = QStringLiteral("无法识别的声音文件格式,或文件已损坏");
const QString kNoSound = QStringLiteral("文件中没有声音");

// Keeps what is written to the audio log while it lives, and passes every
// other message on; on leaving, the log's rules are the defaults again.
class AudioLogCapture {
public:
    explicit AudioLogCapture(const QString& rules)
    {
        QLoggingCategory::setFilterRules(rules);
        s_previous = qInstallMessageHandler(&AudioLogCapture::handle);
    }
    ~AudioLogCapture()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
        s_kept.clear();
    }
    AudioLogCapture(const AudioLogCapture&) = delete;
    AudioLogCapture& operator=(const AudioLogCapture&) = delete;

    QStringList kept() const
    {
        std::lock_guard lock(s_mutex);
        return s_kept;
    }

private:
    // FFmpeg logs from whichever thread it runs on.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (qstrcmp(context.category, "vorel.audio") != 0)
            return s_previous(type, context, message);
        std::lock_guard lock(s_mutex);
        s_kept << message;
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_kept;
};
} // namespace

// Decoding: lengths on the true timeline, exact seeks, and files that cannot play.
class TestDecoder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<qint16> m_tones44; // 10 s, mono, 44.1 kHz: source of the mp3
    std::vector<qint16> m_tones8;  // 10 s, mono, 8 kHz: source of the RealAudio files

    QString path(const QString& name) const { return m_dir.filePath(name); }

    static std::unique_ptr<Decoder> open(const QString& file)
    {
        QString error;
        auto decoder = Decoder::openFile(file, &error);
        if (!decoder)
            qWarning() << file << error;
        return decoder;
    }

    static std::vector<qint16> readFrames(Decoder& decoder, qint64 frames)
    {
        std::vector<qint16> out(size_t(frames * decoder.format().channels));
        out.resize(size_t(decoder.read(out.data(), frames) * decoder.format().channels));
        return out;
    }

    static long peakKilobytes()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    // Bytes that look like nothing at all, with a fixed seed.
    static QByteArray noise()
    {
        QByteArray bytes;
        quint32 state = 99;
        for (int i = 0; i < 200000; ++i) {
            state = state * 1664525u + 1013904223u;
            bytes.append(char(state >> 24));
        }
        return bytes;
    }

    static std::vector<qint16> readAll(Decoder& decoder)
    {
        std::vector<qint16> all, chunk(8192 * 2);
        while (qint64 got = decoder.read(chunk.data(), 8192))
            all.insert(all.end(), chunk.begin(), chunk.begin() + got * decoder.format().channels);
        return all;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Fixtures::writeWav(path("counting.wav"), 44100, 2, Fixtures::counting(88200)));
        m_tones44 = Fixtures::toneBursts(44100, 441000);
        m_tones8 = Fixtures::toneBursts(8000, 80000);
        QVERIFY(Fixtures::writeWav(path("tones.wav"), 44100, 1, m_tones44));
        QVERIFY(Fixtures::writeWav(path("tones8k.wav"), 8000, 1, m_tones8));
        QVERIFY(Fixtures::encode(path("tones.wav"), path("tones.mp3"), {"-b:a", "128k"}));
        QVERIFY(Fixtures::encode(path("tones8k.wav"), path("tones.ra"), {"-c:a", "real_144", "-f", "rm"}));
        QVERIFY(Fixtures::encode(path("tones8k.wav"), path("tones.rm"), {"-c:a", "real_144"}));
    }

    // The length is that of the decoded timeline, not the container's claim
    // (the mp3 container says 10031 ms; RealAudio files carry no duration at all).
    void lengthIsTheDecodedLength_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("frames");
        QTest::newRow("wav") << "counting.wav" << qint64(88200);
        QTest::newRow("mp3") << "tones.mp3" << qint64(441000);
        QTest::newRow("ra") << "tones.ra" << qint64(80000);
        QTest::newRow("rm") << "tones.rm" << qint64(80000);
    }
    void lengthIsTheDecodedLength()
    {
        QFETCH(QString, file);
        QFETCH(qint64, frames);
        auto decoder = open(path(file));
        QVERIFY(decoder);
        QTRY_VERIFY(decoder->isLengthExact());
        QCOMPARE(decoder->length(), frames);
        QCOMPARE(qint64(readAll(*decoder).size()) / decoder->format().channels, frames);
        QCOMPARE(decoder->position(), frames);
    }

    void wavDecodesBitExact()
    {
        auto decoder = open(path("counting.wav"));
        QVERIFY(decoder);
        QCOMPARE(decoder->format(), (AudioFormat{44100, 2}));
        QVERIFY(decoder->seek(70000));
        const auto frames = readFrames(*decoder, 1000);
        QVERIFY(Fixtures::countsUp(frames, 0, 1000, 70000));
    }

    // A seek lands on the same sample of the timeline as in the source wav,
    // and what follows is bit for bit a straight decode from the start: no
    // silence or fade-in after the jump.
    void seekIsExactAndClean_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("ms");
        for (const char* file : {"tones.mp3", "tones.ra", "tones.rm"})
            for (double seconds : {0.0, 0.0007, 1.0, 3.3333, 9.5})
                QTest::addRow("%s@%g", file, seconds) << QString::fromLatin1(file) << qRound(seconds * 1000);
    }
    void seekIsExactAndClean()
    {
        QFETCH(QString, file);
        QFETCH(int, ms);
        auto straight = open(path(file));
        auto seeking = open(path(file));
        QVERIFY(straight && seeking);
        const AudioFormat format = straight->format();
        const qint64 target = format.frameOf(ms);
        const auto whole = readAll(*straight);

        QVERIFY(seeking->seek(target));
        QCOMPARE(seeking->position(), target);
        const qint64 count = std::min<qint64>(4096, qint64(whole.size()) - target);
        const auto after = readFrames(*seeking, count);
        QCOMPARE(qint64(after.size()), count);
        QVERIFY(std::equal(after.begin(), after.end(), whole.begin() + target));

        // Where the decoded sound sits against its source.
        const auto& source = format.sampleRate == 8000 ? m_tones8 : m_tones44;
        const std::vector<qint16> probe(after.begin(), after.begin() + std::min<qint64>(count, 2048));
        if (probe.size() >= 1024)
            QCOMPARE(bestLag(source, target, probe, 400), 0);
    }

    void seekToOrPastTheEndEnds()
    {
        for (const char* file : {"counting.wav", "tones.mp3", "tones.ra"}) {
            auto decoder = open(path(file));
            QVERIFY(decoder);
            QTRY_VERIFY(decoder->isLengthExact());
            QVERIFY(decoder->seek(decoder->length() + 5000));
            QCOMPARE(decoder->position(), decoder->length());
            std::vector<qint16> buffer(64);
            QCOMPARE(decoder->read(buffer.data(), 16), qint64(0));
            // And back again.
            QVERIFY(decoder->seek(0));
            QCOMPARE(decoder->read(buffer.data(), 16), qint64(16));
        }
    }

    // A file cut short in its data plays what is there and ends; the length becomes the real one.
    void truncatedDataPlaysWhatIsThere()
    {
        for (const char* file : {"counting.wav", "tones.mp3"}) {
            QFile whole(path(file));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            const QString cut = path(QStringLiteral("cut-") + file);
            QFile out(cut);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes.left(bytes.size() / 2));
            out.close();
            auto decoder = open(cut);
            QVERIFY(decoder);
            const qint64 got = qint64(readAll(*decoder).size()) / decoder->format().channels;
            QVERIFY(got > 0);
            QCOMPARE(decoder->length(), got);
            QVERIFY(decoder->errorText().isEmpty());
        }
    }

    // Nothing crashes, and the learner gets a reason.
    void unplayableFilesAreReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.wav" << QByteArray() << "不存在";
        QTest::newRow("empty") << "empty.mp3" << QByteArray("") << "空";
        QTest::newRow("header cut") << "short.wav" << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << kUnrecognised;
        QTest::newRow("text named wav") << "notes.wav" << QByteArray("Lesson 1\r\nUnit 2\r\n").repeated(50)
                                        << kUnrecognised;
        // FFmpeg takes random bytes for an mp3 at its lowest score, and then finds no sound in them.
        QTest::newRow("random mp3") << "noise.mp3" << QByteArray() << kNoSound;
        QTest::newRow("random ra") << "noise.ra" << QByteArray() << kUnrecognised;
        QTest::newRow("ram, missing file") << "a.ram" << QByteArray("nothere.mp3\r\n") << "不存在";
        QTest::newRow("ram, concat") << "b.ram" << QByteArray("concat:tones.mp3|tones.mp3\n") << "不支持";
        QTest::newRow("ram, pipe") << "c.ram" << QByteArray("pipe:0\n") << "不支持";
        QTest::newRow("ram, empty") << "d.ram" << QByteArray("\r\n# nothing\r\n") << "列表是空的";
        QTest::newRow("ram, itself") << "e.ram" << QByteArray("e.ram\n") << "列表";
    }
    void unplayableFilesAreReported()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString file = path(name);
        if (name != "missing.wav") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(name.startsWith("noise") ? noise() : content);
        }
        QString error;
        auto decoder = Decoder::openFile(file, &error);
        QVERIFY(!decoder);
        QVERIFY2(!error.isEmpty() && error.contains(reason), qPrintable(error));
    }

    // With the audio log on, a file that cannot play leaves FFmpeg's own log
    // and its words for the failure beside what the learner is told; with
    // the log as it is by default, nothing at all.
    void audioLogSaysWhyOnlyWhenOn_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << "vorel.audio=true" << true;
        QTest::newRow("off by default") << "" << false;
    }
    void audioLogSaysWhyOnlyWhenOn()
    {
        QFETCH(QString, rules);
        QFETCH(bool, on);
        if (!on && qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES may turn the audio log on");
        const QString file = path("log-noise.mp3");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(noise());
        out.close();

        AudioLogCapture log(rules);
        QString error;
        QVERIFY(!Decoder::openFile(file, &error));
        const QStringList kept = log.kept();
        const QString shown = kept.join(QLatin1Char('\n'));
        if (!on) {
            QVERIFY2(kept.isEmpty(), qPrintable(shown));
            return;
        }
        // FFmpeg's own messages, "[mp3 @ 0x...] ...".
        QVERIFY2(kept.filter(QStringLiteral("FFmpeg: [")).size() > 0, qPrintable(shown));
        // Its words for the error, on the line with the learner's reason.
        const QStringList failure = kept.filter(QStringLiteral("the learner reads: ") + error);
        QVERIFY2(failure.size() == 1 && failure.front().contains(QStringLiteral(" - FFmpeg: ")), qPrintable(shown));
    }

    // Files that once crashed the decoder or ran away with memory (most found
    // by fuzzing, fuzz/): each opens or is refused with a reason, and plays
    // and seeks to its end, never taking a hundred megabytes more at its peak.
    void damagedFilesPlayOrAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        for (const QFileInfo& info : QDir(QStringLiteral(DAMAGED_DIR)).entryInfoList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(info.fileName())) << info.absoluteFilePath();
    }
    void damagedFilesPlayOrAreRefused()
    {
        QFETCH(QString, file);
        const long peakBefore = peakKilobytes();
        QString error;
        auto decoder = Decoder::openFile(file, &error);
        if (decoder) {
            const qint64 frames = qint64(readAll(*decoder).size()) / decoder->format().channels;
            for (qint64 target : {frames / 2, qint64(0), frames + 100})
                if (decoder->seek(target))
                    readAll(*decoder);
        } else {
            QVERIFY(!error.isEmpty());
        }
        QVERIFY2(peakKilobytes() - peakBefore < 100 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 kB").arg(peakKilobytes() - peakBefore)));
    }

    // An mp3 joined from a stereo and a mono file: the converter follows the
    // change, and the mono half plays too (each half is 0.1 s at 22050 Hz).
    void channelsChangingMidwayPlayOn()
    {
        auto decoder = open(QStringLiteral(DAMAGED_DIR "/stereo-then-mono.mp3"));
        QVERIFY(decoder);
        QCOMPARE(decoder->format(), (AudioFormat{22050, 2}));
        QVERIFY(qint64(readAll(*decoder).size()) / 2 >= 2 * 2205);
    }

    void ramPlaysTheFirstPlayableEntry()
    {
        QFile ram(path("lesson.ram"));
        QVERIFY(ram.open(QIODevice::WriteOnly));
        ram.write("# lesson one\r\npipe:0\r\nmissing.mp3\r\n");
        ram.write(QUrl::fromLocalFile(path("tones.mp3")).toEncoded() + "\r\ncounting.wav\r\n");
        ram.close();
        QString error;
        auto decoder = Decoder::openFile(path("lesson.ram"), &error);
        QVERIFY2(decoder, qPrintable(error));
        QCOMPARE(decoder->format(), (AudioFormat{44100, 1}));
    }
};

QTEST_GUILESS_MAIN(TestDecoder)
#include "tst_decoder.moc"
