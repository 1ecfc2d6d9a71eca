#include "FileBytes.h"
#include "NoteFile.h"
#include "NoteVersions.h"
#include "NoteWindow.h"
#include "SeamFakes.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The exercise book keeps what is typed: at each pause, on close, and
// through a crash in the middle of a save.
class TestNote : public QObject {
    Q_OBJECT


private slots:
    // Typed, closed, opened again: the text is there, stored as GB18030 lines.
    void keepsTheTextAcrossSessions()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("note.txt");
        ScriptedDialogs dialogs;
        {
            NoteWindow w(file, dialogs);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.windowTitle(), QString("练习薄"));
            QCOMPARE(w.page->toPlainText(), QString());
            QTest::keyClicks(w.page, "Unit 1 ");
            w.page->insertPlainText("听写"); // as an input method hands it over
            QTest::keyClick(w.page, Qt::Key_Return);
            w.page->insertPlainText("淺"); // its second byte is a backslash
            QTest::keyClicks(w.page, " second line");
            QVERIFY(w.close());
        }
        QCOMPARE(fileBytes(file), QStringEncoder("GB18030").encode(QString("Unit 1 听写\r\n淺 second line")));
        NoteWindow again(file, dialogs);
        QCOMPARE(again.page->toPlainText(), QString("Unit 1 听写\n淺 second line"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // A pause in typing saves without the window closing; typing on saves again.
    void savesAtEachPause()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("note.txt");
        ScriptedDialogs dialogs;
        NoteWindow w(file, dialogs);
        w.show();
        QTest::keyClicks(w.page, "dictation");
        QCOMPARE(fileBytes(file), QByteArray("<missing>")); // typing has not paused yet
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(file), QByteArray("dictation"), 3000);
        QTest::keyClicks(w.page, " two");
        QTest::keyClick(w.page, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(file), QByteArray("dictation two\r\n"), 3000);
    }

    // A save that fails is told once and the text stays; closing then asks
    // before anything typed is thrown away.
    void failedSaveKeepsTheText()
    {
        QTemporaryDir folder;
        const QString sub = folder.filePath("book");
        QVERIFY(QDir().mkdir(sub));
        const QString file = sub + "/note.txt";
        ScriptedDialogs dialogs;
        NoteWindow w(file, dialogs);
        w.show();
        QVERIFY(QDir(sub).removeRecursively()); // the folder is gone from under it
        QTest::keyClicks(w.page, "first");
        QVERIFY(!w.SaveNote());
        QTest::keyClicks(w.page, " second");
        QVERIFY(!w.SaveNote());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, QString("提示窗口"));
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Error);
        QVERIFY(dialogs.messages[0].text.contains("note.txt"));
        dialogs.answers << Dialogs::Answer::No;
        QVERIFY(!w.close());
        QCOMPARE(dialogs.messages.last().buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(w.page->toPlainText(), QString("first second"));
        QVERIFY(QDir().mkdir(sub)); // the folder is back: closing saves
        QVERIFY(w.close());
        QCOMPARE(fileBytes(file), QByteArray("first second"));
    }

    // A file that cannot be read is not saved over.
    void unreadableFileIsLeftAlone()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("note.txt");
        QVERIFY(QDir().mkdir(file));
        ScriptedDialogs dialogs;
        NoteWindow w(file, dialogs);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Error);
        QVERIFY(w.page->isReadOnly());
        QVERIFY(w.close());
        QVERIFY(QFileInfo(file).isDir());
    }

    // A writer killed at random moments, again and again: after each kill
    // the file holds one whole version, never less than the one before.
    void crashInTheMiddleOfASave()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath("note.txt");
        const QString saver = QCoreApplication::applicationDirPath() + "/note_saver";
        int seen = 0;
        int changes = 0;
        for (int round = 0; round < 40; ++round) {
            QProcess process;
            process.start(saver, {file, QString::number(seen + 1)});
            QVERIFY(process.waitForStarted());
            QVERIFY(process.waitForReadyRead());
            if (round == 0)
                QTRY_VERIFY(QFileInfo::exists(file));
            QTest::qWait(int(QRandomGenerator::global()->bounded(2, 40)));
            process.kill();
            QVERIFY(process.waitForFinished());
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            const NoteFile::Loaded loaded = NoteFile::load(file);
            QVERIFY(loaded.ok);
            const int version = noteVersionOf(loaded.text);
            QVERIFY2(version >= seen && version > 0, qPrintable(QString("round %1: version %2 after %3").arg(round).arg(version).arg(seen)));
            changes += version != seen;
            seen = version;
        }
        QVERIFY(changes > 10); // the kills did fall among the saves
        // At most the one temporary file of the save that was cut off is left.
        QVERIFY2(QDir(folder.path()).entryList(QDir::Files).size() <= 2,
                 qPrintable(QDir(folder.path()).entryList(QDir::Files).join(' ')));
    }
};

QTEST_MAIN(TestNote)
#include "tst_note.moc"
