#include "FileBytes.h"
#include "ListFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// The .lst format: what the manager shows and what the player loads from
// the same bytes, the one-type rule, and writing.
class TestListFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(bytes);
        return path;
    }
    static QByteArray gb(const QString& text) { return QStringEncoder("GB18030").encode(text); }
private slots:
    void readers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("shown");  // ReadListLines: the manager
        QTest::addColumn<QStringList>("played"); // LoadPlayList: the entries the player takes

        const QStringList ab{"C:\\课文\\a.mp3", "C:\\课文\\b.mp3"};
        QTest::newRow("final CR LF") << gb("C:\\课文\\a.mp3\r\nC:\\课文\\b.mp3\r\n") << ab << ab;
        QTest::newRow("no final CR LF") << gb("C:\\课文\\a.mp3\r\nC:\\课文\\b.mp3") << ab << ab;
        QTest::newRow("lone CR ends a line") << gb("C:\\课文\\a.mp3\rC:\\课文\\b.mp3\r") << ab << ab;
        QTest::newRow("empty middle line") << QByteArray("a.mp3\r\n\r\nb.mp3\r\n") << QStringList{"a.mp3", "", "b.mp3"}
                                           << QStringList{"a.mp3", "", "b.mp3"};
        // The player trims the space character only; the manager shows the line as stored.
        QTest::newRow("spaces around a path") << QByteArray("  /l/a.mp3 \r\n\t/l/b.mp3 \t \r\n")
                                              << QStringList{"  /l/a.mp3 ", "\t/l/b.mp3 \t "}
                                              << QStringList{"/l/a.mp3", "\t/l/b.mp3 \t"};
        // "end" inside a list is taken like any entry (play stops there).
        QTest::newRow("end inside") << QByteArray("a.mp3\r\n end \r\nb.mp3\r\n") << QStringList{"a.mp3", " end ", "b.mp3"}
                                    << QStringList{"a.mp3", "end", "b.mp3"};
        // GBK's 淺 is 9C 5C: its second byte is a backslash, and must not split the name.
        QTest::newRow("GBK bytes") << QByteArray("D:\\\x9c\x5c.wav\r\n") << QStringList{"D:\\淺.wav"}
                                   << QStringList{"D:\\淺.wav"};
        QStringList fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen << QString("/l/%1.mp3").arg(i);
        QTest::newRow("15 lines: the first 14 load") << gb(fifteen.join("\r\n") + "\r\n") << fifteen
                                                     << fifteen.mid(0, 14);
    }

    void readers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, played);
        const QString path = file("list.lst", bytes);
        const auto content = ReadListLines(path);
        QCOMPARE(content.status, GbLineFile::LineFileContent::Ok);
        QCOMPARE(content.lines, shown);

        QStringList entries{"older list"};
        QString error;
        QVERIFY(LoadPlayList(path, &entries, &error));
        QCOMPARE(entries, played);
    }

    // A list the player cannot use changes nothing.
    void unusableListsLoadNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no lines") << file("empty.lst", {}) << "列表中没有语音文件";
        QTest::newRow("missing") << m_dir.filePath("missing.lst") << "文件不存在";
        QTest::newRow("a folder") << m_dir.path() << "这是一个文件夹，不是文件";
    }

    void unusableListsLoadNothing()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QStringList entries{"/l/playing.mp3"};
        QString error;
        QVERIFY(!LoadPlayList(path, &entries, &error));
        QCOMPARE(error, reason);
        QCOMPARE(entries, QStringList{"/l/playing.mp3"});
    }

    void typeRule_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("firstSuffix");
        QTest::addColumn<bool>("uniform");
        QTest::newRow("one mp3") << QStringList{"C:\\a.mp3"} << "p3" << true;
        QTest::newRow("wav and wav") << QStringList{"C:\\a.wav", "D:\\b.wav"} << "av" << true;
        QTest::newRow("wav and WAV") << QStringList{"C:\\a.wav", "C:\\b.WAV"} << "av" << false;
        QTest::newRow("ra and ram") << QStringList{"C:\\a.ra", "C:\\b.ram"} << "ra" << false;
        QTest::newRow("rm and ram") << QStringList{"C:\\a.rm", "C:\\b.ram"} << "rm" << false;
        QTest::newRow("wav then mp3") << QStringList{"C:\\a.wav", "C:\\b.mp3"} << "av" << false;
        QTest::newRow("mixed only at the end") << QStringList{"a.mp3", "b.mp3", "c.mp3", "d.wav"} << "p3" << false;
        // An empty entry's suffix is empty and differs from a path's.
        QTest::newRow("empty middle entry") << QStringList{"a.mp3", "", "b.mp3"} << "p3" << false;
        QTest::newRow("one character") << QStringList{"a"} << "a" << true;
    }

    void typeRule()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, firstSuffix);
        QFETCH(bool, uniform);
        QCOMPARE(TypeSuffix(entries.first()), firstSuffix);
        QCOMPARE(HasUniformType(entries), uniform);
    }

    // One line a path, each ended by CR LF; saving over a list replaces all of it.
    void writing()
    {
        const QString path = m_dir.filePath("written.lst");
        QString error;
        QVERIFY(WriteListLines(path, {"C:\\课文\\unit1.mp3"}, &error));
        QCOMPARE(fileBytes(path), gb("C:\\课文\\unit1.mp3\r\n"));
        QCOMPARE(fileBytes(path).mid(3, 4), QByteArray("\xbf\xce\xce\xc4")); // 课文 in GBK

        // A character outside GBK (é, 😀) still round-trips.
        const QStringList entries{"/home/zoé/😀 one.mp3", "/home/zoé/two.mp3"};
        QVERIFY(WriteListLines(path, entries, &error));
        QCOMPARE(ReadListLines(path).lines, entries);
    }

    // A target that cannot be written: the reason is given and the old file stays whole.
    void unwritableTargetKeepsTheOldFile()
    {
        QString error;
        QVERIFY(!WriteListLines(m_dir.filePath("no such folder/list.lst"), {"a.mp3"}, &error));
        QCOMPARE(error, QString("文件夹不存在"));

        const QString kept = file("kept.lst", "old.mp3\r\n");
        QVERIFY(!WriteListLines(kept, {"new.mp3", "bad\r\nline.mp3"}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(kept), QByteArray("old.mp3\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestListFile)
#include "tst_listfile.moc"
