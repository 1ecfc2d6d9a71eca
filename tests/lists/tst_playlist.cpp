#include "Fixtures.h"
#include "GbLineFile.h"
#include "ListManager.h"
#include "WindowRig.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>

// Playing a voice list from the main window's File menu: what opening it
// sets, which player it chooses, and a list moving on, behind the list
// manager too. The recordings are short and played into capture outputs.
class TestPlayList : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    QString media(const QString& name) const { return m_media.filePath(name); }
    // The list files live in a folder of their own, apart from the recordings.
    QString list(const QString& name, const QStringList& lines)
    {
        QDir(m_media.path()).mkpath("lists");
        const QString path = media("lists/" + name);
        if (!GbLineFile::writeGbLines(path, lines, nullptr))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        // Three tenths of a second each: a list plays through in a moment.
        for (const char* name : {"one.wav", "two.wav", "three.wav", "FOUR.WAV"})
            QVERIFY(Fixtures::writeWav(media(name), 44100, 2, Fixtures::counting(44100 * 3 / 10)));
        for (const char* name : {"one", "two"})
            QVERIFY(Fixtures::encode(media("one.wav"), media(QString("%1.mp3").arg(name)), {"-b:a", "128k"}));
    }

    // The menu entry: the dialog starts in path.ini's folder; the first entry
    // plays at once, path.ini then names the list's folder, and the list
    // plays through to its last entry.
    void openingAListPlaysItThrough()
    {
        WindowRig rig;
        MainWindow& w = *rig.window;
        QVERIFY(GbLineFile::writeGbLines(w.PathIniFile, {"/somewhere/"}, nullptr));
        rig.dialogs.openAnswers << list("three.lst", {" " + media("one.wav") + "  ", media("two.wav"), media("three.wav")});
        w.playListAction->trigger();
        QCOMPARE(rig.dialogs.openedIn, QStringList{"/somewhere/"});
        QCOMPARE(rig.dialogs.filters, QStringList{"语音列表文件(*.lst)|*.lst"});
        Engine& e = w.engine();
        QCOMPARE(e.playList().entries(), (QStringList{media("one.wav"), media("two.wav"), media("three.wav")}));
        QCOMPARE(e.playList().taken(), 1);
        QCOMPARE(w.fileLabel->text(), media("one.wav"));
        QCOMPARE(e.playerKind(), Engine::PlayerKind::Wave);
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QVERIFY(w.toEndButton->isEnabled() && w.toEndKey->isEnabled());
        QCOMPARE(GbLineFile::readGbLines(w.PathIniFile).lines, QStringList{media("lists") + "/"});

        QTRY_COMPARE(w.fileLabel->text(), media("three.wav"));
        QCOMPARE(e.playList().taken(), 3);
        QTRY_COMPARE(w.waveDevice->Position(), qint64(300));
        QTest::qWait(300); // the wave side rests at the end of the last entry
        QCOMPARE(w.fileLabel->text(), media("three.wav"));
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(rig.dialogs.messages.size(), 0);
    }

    // The first entry's last three letters choose the player for the whole list.
    void firstEntryChoosesThePlayer_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<Engine::PlayerKind>("kind");
        QTest::newRow("upper-case WAV plays on the stream player") << QStringList{"FOUR.WAV", "two.wav"}
                                                                   << Engine::PlayerKind::Stream;
        QTest::newRow("an mp3 after a wav plays on the wave device") << QStringList{"one.wav", "one.mp3"}
                                                                     << Engine::PlayerKind::Wave;
        QTest::newRow("mp3") << QStringList{"one.mp3", "two.mp3"} << Engine::PlayerKind::Stream;
    }

    void firstEntryChoosesThePlayer()
    {
        QFETCH(QStringList, entries);
        QFETCH(Engine::PlayerKind, kind);
        // The stream player notices an end only after 100 ms of play: real time, then.
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        rig.dialogs.openAnswers << list("kinds.lst", {media(entries[0]), media(entries[1])});
        w.playListAction->trigger();
        QCOMPARE(w.engine().playerKind(), kind);
        QTRY_COMPARE(w.fileLabel->text(), media(entries[1]));
        QCOMPARE(w.engine().playerKind(), kind);
        if (kind == Engine::PlayerKind::Wave) {
            QCOMPARE(w.waveDevice->FileName(), media(entries[1]));
            QTRY_COMPARE(w.waveDevice->Position(), qint64(300));
        } else {
            QCOMPARE(w.streamPlayer->source(), media(entries[1]));
            QTRY_COMPARE(w.statusLabel->text(), QString("停止播放")); // the stream player stops after the last entry
        }
        QCOMPARE(rig.dialogs.messages.size(), 0);
    }

    // Cancelling, or a list that cannot be played (no line, missing), leaves
    // the recording playing and the list state as they were.
    void unusableListChangesNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << QString() << QString();
        QTest::newRow("no lines") << list("empty.lst", {}) << "列表中没有语音文件";
        QTest::newRow("missing") << media("lists/gone.lst") << "文件不存在";
    }

    void unusableListChangesNothing()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        Engine& e = w.engine();
        rig.dialogs.openAnswers << list("two.lst", {media("one.mp3"), media("two.mp3")}) << answer;
        w.playListAction->trigger();
        QTRY_VERIFY(w.streamPlayer->position() > 0);
        const QStringList playList = e.playList().entries();
        const QStringList ini = GbLineFile::readGbLines(w.PathIniFile).lines;
        w.playListAction->trigger();
        QCOMPARE(rig.dialogs.openedIn.size(), 2);
        QCOMPARE(rig.dialogs.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(rig.dialogs.messages[0].title, QString("提示窗口"));
            QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Information);
            QVERIFY(rig.dialogs.messages[0].text.contains(answer));
            QVERIFY(rig.dialogs.messages[0].text.contains(message));
        }
        QCOMPARE(e.playList().entries(), playList);
        QCOMPARE(e.playList().taken(), 1);
        QCOMPARE(e.playerKind(), Engine::PlayerKind::Stream);
        QCOMPARE(w.fileLabel->text(), media("one.mp3"));
        QCOMPARE(GbLineFile::readGbLines(w.PathIniFile).lines, ini);
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(rig.focus(), w.repeatButton);
        const qint64 before = w.streamPlayer->position();
        QTRY_VERIFY(w.streamPlayer->position() > before);
    }

    // Opening one recording leaves the list: when it ends, nothing further starts.
    // Opening another list replaces the one playing and starts its first entry.
    void openingAnotherThingReplacesTheList()
    {
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        Engine& e = w.engine();
        rig.dialogs.openAnswers << list("a.lst", {media("one.wav"), media("two.wav")})
                                << list("b.lst", {media("three.wav"), media("one.wav")}) << media("FOUR.WAV");
        w.playListAction->trigger();
        w.playListAction->trigger();
        QCOMPARE(w.fileLabel->text(), media("three.wav"));
        QCOMPARE(e.playList().taken(), 1);
        QCOMPARE(w.waveDevice->FileName(), media("three.wav"));
        w.openFileAction->trigger();
        QVERIFY(e.playList().entries().isEmpty());
        QVERIFY(!e.playList().hasNext());
        QTRY_COMPARE(w.statusLabel->text(), QString("停止播放"));
        QCOMPARE(w.fileLabel->text(), media("FOUR.WAV"));
    }

    // Behind the list manager, a list moves on and stops at its end; the
    // main window stays disabled until the manager closes.
    void listMovesOnBehindTheManager_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("wav") << "one.wav" << "two.wav";
        QTest::newRow("mp3") << "one.mp3" << "two.mp3";
    }

    void listMovesOnBehindTheManager()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        rig.dialogs.openAnswers << list("behind.lst", {media(first), media(second)});
        w.playListAction->trigger();
        w.makeListAction->trigger();
        ListManager* manager = w.listManager();
        QVERIFY(manager && manager->isVisible());
        QVERIFY(!w.isEnabled());
        QTRY_COMPARE(w.fileLabel->text(), media(second));
        QCOMPARE(w.engine().playList().taken(), 2);
        QVERIFY(!w.isEnabled());
        if (w.engine().playerKind() == Engine::PlayerKind::Stream) {
            QTRY_COMPARE(w.statusLabel->text(), QString("停止播放"));
            QVERIFY(!w.isEnabled());
        }
        manager->exitButton->click();
        QVERIFY(!manager->isVisible());
        QVERIFY(w.isEnabled());
    }
};

QTEST_MAIN(TestPlayList)
#include "tst_playlist.moc"
