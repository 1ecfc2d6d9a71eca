#include "GbLineFile.h"
#include "DatedRemindersWindow.h"
#include "ListManager.h"
#include "SeamFakes.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The list manager and the special-date window, each driven through what the
// two share: a list box, an exit button and changes not yet saved.
struct ListWindowRig {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    FixedClock clock;
    QWidget main; // stands for the main window that the list windows disable
    std::unique_ptr<SecondaryWindow> window;
    QListWidget* list = nullptr;
    QPushButton* exitButton = nullptr;
    std::function<bool()> hasUnsavedChanges;

    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // The saved file turns into a folder of the same name: every later save fails.
    void breakFile(const QString& path)
    {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }

    // A list opened from its file, then one entry added after the file became unwritable.
    void openListManager()
    {
        const QString file = folder.filePath("a.lst");
        QVERIFY(GbLineFile::writeGbLines(file, {"D:\\a.mp3"}, nullptr));
        auto* manager = new ListManager(folder.path(), dialogs, &main);
        window.reset(manager);
        list = manager->entryList;
        exitButton = manager->exitButton;
        hasUnsavedChanges = [manager] { return manager->hasUnsavedChanges(); };
        dialogs.openAnswers << file;
        manager->OpenList();
        breakFile(file);
        dialogs.openAnswers << "D:\\b.mp3";
        manager->AddEntry();
    }
    // special.ini with one reminder, then one added after the file became unwritable.
    void openSpecialDates()
    {
        const QString file = folder.filePath("special.ini");
        QVERIFY(GbLineFile::writeGbLines(file, {"2026/12/1          第1条"}, nullptr));
        auto* special = new DatedRemindersWindow(folder.path(), dialogs, clock, &main);
        special->setAttribute(Qt::WA_DeleteOnClose, false);
        window.reset(special);
        list = special->reminderList;
        exitButton = special->exitButton;
        hasUnsavedChanges = [special] { return special->hasUnsavedChanges(); };
        breakFile(file);
        special->reminderEdit->setText("背单词");
        special->addButton->click();
    }
};

class TestListWindows : public QObject {
    Q_OBJECT
private slots:
    // Asked on leaving whether to save, the learner says yes and the save
    // fails: the window stays open with the list as it was, and the question
    // comes again. Answered no, the window goes.
    void failedSaveKeepsTheWindowOpen_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("byCloseBox");
        QTest::addColumn<QString>("file");
        QTest::newRow("list manager, 退出") << true << false << "a.lst";
        QTest::newRow("list manager, close box") << true << true << "a.lst";
        QTest::newRow("special dates, 退出") << false << false << "special.ini";
    }
    void failedSaveKeepsTheWindowOpen()
    {
        QFETCH(bool, manager);
        QFETCH(bool, byCloseBox);
        QFETCH(QString, file);
        ListWindowRig rig;
        manager ? rig.openListManager() : rig.openSpecialDates();
        rig.window->show();
        QCOMPARE(rig.list->count(), 2);
        QVERIFY(rig.hasUnsavedChanges());
        const QStringList before = rig.entries();
        const int shown = int(rig.dialogs.messages.size());
        auto leave = [&] { byCloseBox ? void(rig.window->close()) : rig.exitButton->click(); };

        rig.dialogs.answers = {Dialogs::Answer::Yes};
        leave();
        QCOMPARE(rig.dialogs.messages.size(), shown + 2);
        QCOMPARE(rig.dialogs.messages[shown].text, QString("文件已改变,是否保存?"));
        const QString failure = rig.dialogs.messages[shown + 1].text;
        QVERIFY2(failure.contains(file) && failure.contains("文件夹"), qPrintable(failure));
        QVERIFY(rig.window->isVisible());
        QVERIFY(!rig.main.isEnabled());
        QCOMPARE(rig.entries(), before);
        QVERIFY(rig.hasUnsavedChanges());

        rig.dialogs.answers = {Dialogs::Answer::No};
        leave();
        QVERIFY(!rig.window->isVisible());
        QVERIFY(rig.main.isEnabled());
    }
};

QTEST_MAIN(TestListWindows)
#include "tst_list_windows.moc"
