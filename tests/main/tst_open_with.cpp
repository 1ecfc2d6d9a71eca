#include "Fixtures.h"
#include "ListFile.h"
#include "PathIni.h"
#include "WindowRig.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// Files handed to rivazezi on its command line or by "Open with": played as
// the File menu plays a chosen recording or list, several recordings as a
// voice list; what cannot be played is said, and nothing else changes.
class TestOpenWith : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    QString media(const QString& name) const { return m_media.filePath(name); }

private slots:
    void initTestCase()
    {
        // The players tell a recording by its name; the decoder reads any of
        // them by its content, so short wavs under each name will do.
        for (const char* name : {"unit1.wav", "unit2.wav", "a.mp3", "b.mp3", "c.mp3"})
            QVERIFY(Fixtures::writeWav(media(name), 44100, 2, Fixtures::counting(44100)));
        QVERIFY(WriteListLines(media("lesson.lst"), {media("b.mp3"), media("c.mp3")}, nullptr));
    }

    void givenFiles_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("playing");     // the current recording; empty when none
        QTest::addColumn<QStringList>("list");    // the voice list that follows it
        QTest::addColumn<QString>("rememberedIn"); // path.ini afterwards; empty when untouched
        QTest::addColumn<QString>("told");         // the start of the message shown; empty when none
        const QString folder = m_media.path() + '/';
        auto many = [&](int n) {
            QStringList out;
            for (int i = 0; i < n; ++i)
                out << media(i % 2 ? "b.mp3" : "a.mp3");
            return out;
        };
        QTest::newRow("one wav recording") << QStringList{media("unit1.wav")} << media("unit1.wav") << QStringList()
                                           << folder << "";
        QTest::newRow("one mp3 recording") << QStringList{media("a.mp3")} << media("a.mp3") << QStringList() << folder
                                           << "";
        QTest::newRow("a list") << QStringList{media("lesson.lst")} << media("b.mp3")
                                << QStringList{media("b.mp3"), media("c.mp3")} << folder << "";
        QTest::newRow("several recordings, in the order given")
            << QStringList{media("c.mp3"), media("a.mp3"), media("b.mp3")} << media("c.mp3")
            << QStringList{media("c.mp3"), media("a.mp3"), media("b.mp3")} << folder << "";
        QTest::newRow("fifteen recordings: the first fourteen") << many(15) << media("a.mp3") << many(14) << folder << "";
        QTest::newRow("a mixed set") << QStringList{media("unit1.wav"), media("a.mp3")} << "" << QStringList() << ""
                                     << "操作失败,列表中必须为同类型的文件!";
        QTest::newRow("wav and WAV are mixed too") << QStringList{media("unit1.wav"), media("UNIT3.WAV")} << ""
                                                   << QStringList() << "" << "操作失败,列表中必须为同类型的文件!";
        QTest::newRow("a missing file") << QStringList{media("gone.wav")} << "" << QStringList() << folder
                                        << "无法播放文件 " + media("gone.wav") + "\n文件不存在";
    }
    void givenFiles()
    {
        QFETCH(QStringList, given);
        QFETCH(QString, playing);
        QFETCH(QStringList, list);
        QFETCH(QString, rememberedIn);
        QFETCH(QString, told);
        WindowRig rig;
        MainWindow& w = *rig.window;
        w.OpenGivenFiles(given);

        QCOMPARE(rig.dialogs.messages.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QVERIFY2(rig.dialogs.messages[0].text.startsWith(told), qPrintable(rig.dialogs.messages[0].text));
        QCOMPARE(PathIni::folder(w.PathIniFile), rememberedIn);
        // No dialog was shown: the files came from outside.
        QCOMPARE(rig.dialogs.openedIn, QStringList());
        if (playing.isEmpty()) {
            QVERIFY(w.statusLabel->text() != QString("正在播放..."));
            QVERIFY(!w.engine().playList().hasNext());
            return;
        }
        QCOMPARE(w.engine().currentFile(), playing);
        QCOMPARE(w.fileLabel->text(), playing);
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(w.engine().playerKind(),
                 playing.endsWith(".wav") ? Engine::PlayerKind::Wave : Engine::PlayerKind::Stream);
        QCOMPARE(w.engine().playList().entries(), list);
    }

    // A mixed set given while a recording plays leaves it playing.
    void refusedSetLeavesThePlayerAlone()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        w.OpenGivenFiles({media("a.mp3")});
        w.OpenGivenFiles({media("unit1.wav"), media("b.mp3")});
        QCOMPARE(w.engine().currentFile(), media("a.mp3"));
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(rig.focus(), w.repeatButton);
    }

    // A second start without files changes nothing.
    void nothingGiven()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        w.OpenGivenFiles({});
        QCOMPARE(w.statusLabel->text(), QString("等待播放"));
        QCOMPARE(rig.dialogs.messages.size(), 0);
    }
};

QTEST_MAIN(TestOpenWith)
#include "tst_open_with.moc"
