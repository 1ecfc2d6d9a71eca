/*
 * Drives the exam-date window, the special-date window and the main window's start-up and menu
 * through their widgets, against files in a temporary folder. Message boxes go to m_dialogs, which
 * records each box and answers from the answers list a test sets, and the date comes from m_clock,
 * so every check is repeatable. init empties the folder and resets the dialogs and m_main before
 * each test, so no files or answers carry over. Windows made with new delete themselves on close
 * and are checked through QPointer and gone(); windows on the stack turn WA_DeleteOnClose off
 * first.
 */
#include "CaptureOutput.h"
#include "DatedRemindersWindow.h"
#include "ExamDateWindow.h"
#include "GbLineFile.h"
#include "MainWindow.h"
#include "Pictures.h"
#include "SeamFakes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// Message boxes answered from a script that also note whether any window
// of the program was on the screen when each box came up.
struct WatchingDialogs : ScriptedDialogs {
    // One entry per box, true if any top-level widget was visible at that moment; startUp uses it
    // to show that reminders come before the main window appears.
    QList<bool> windowShown;
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        bool shown = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown = shown || w->isVisible();
        windowShown << shown;
        // The base class still records the box and picks the scripted answer.
        return ScriptedDialogs::message(text, title, icon, buttons);
    }
};

// The exam-date and special-date windows, and the start-up that reads what
// they write. Today is 2027-03-01, a date of the test's own clock, never the system's.
class TestReminderWindows : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    WatchingDialogs m_dialogs;
    FixedClock m_clock;
    QWidget m_main; // stands for the main window that the windows disable

    QString file(const QString& name) const { return m_folder.filePath(name); }
    void writeFile(const QString& name, const QStringList& lines)
    {
        // QVERIFY returns only from this helper, so a failed write marks the test failed while the
        // caller goes on.
        QVERIFY(GbLineFile::writeGbLines(file(name), lines, nullptr));
    }
    QStringList readFile(const QString& name) const { return GbLineFile::readGbLines(file(name)).lines; }
    QStringList messageTexts() const
    {
        QStringList out;
        for (const auto& m : m_dialogs.messages)
            out << m.text;
        return out;
    }
    static QStringList entries(const DatedRemindersWindow& form)
    {
        QStringList out;
        for (int i = 0; i < form.reminderList->count(); ++i)
            out << form.reminderList->item(i)->text();
        return out;
    }
    static int selectedRow(const DatedRemindersWindow& form)
    {
        const QModelIndexList rows = form.reminderList->selectionModel()->selectedRows();
        // -1 when nothing is selected, as after clearSelection.
        return rows.isEmpty() ? -1 : rows.constFirst().row();
    }
    // Reminder lines dated 2026-12-1 and on, one a day.
    static QStringList reminders(int count)
    {
        QStringList lines;
        // Day i of December 2026 in yyyy/M/d with ten spaces, the layout ReminderLine writes.
        for (int i = 1; i <= count; ++i)
            lines << QString("2026/12/%1          第%1条").arg(i);
        return lines;
    }
    // A window closes with a deferred delete.
    template <class Window>
    static bool gone(const QPointer<Window>& window)
    {
        // deleteLater posts a DeferredDelete event; delivering just those destroys closed windows,
        // which nulls the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

private slots:
    // Runs once before all tests: 2027-03-01 at 08:00 is "today" for every window.
    void initTestCase() { m_clock.at = QDateTime(QDate(2027, 3, 1), QTime(8, 0)); }

    void init()
    {
        // removeRecursively deletes the folder itself, so mkpath has to create it again.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        // A fresh object drops recorded messages, queued answers and windowShown.
        m_dialogs = WatchingDialogs();
        // A test that fails with a window still open could leave m_main disabled.
        m_main.setEnabled(true);
    }

    // ---- the exam-date window --------------------------------------------

    void examWindowShowsTheFile()
    {
        // A padded name and the hyphenated date form.
        writeFile("exam.ini", {"2", "  托福 ", "2027-06-12"});
        QPointer<ExamDateWindow> form = new ExamDateWindow(m_folder.path(), m_dialogs, m_clock, &m_main);
        QCOMPARE(form->windowTitle(), QString("考试日期设置"));
        // The designed size, wider where the check box's text needs it.
        QVERIFY(form->width() >= 216);
        QCOMPARE(form->height(), 127);
        // The name is shown trimmed.
        QCOMPARE(form->examNameEdit->text(), QString("托福"));
        QVERIFY(form->showCountdownCheck->isChecked()); // any flag but "0"
        QCOMPARE(form->datePicker->date(), QDate(2027, 6, 12));
        // An open window keeps its parent disabled until it closes.
        QVERIFY(!m_main.isEnabled());
        form->exitButton->click();
        QVERIFY(gone(form));
        QVERIFY(m_main.isEnabled());
        // Opening and leaving normally shows no message.
        QCOMPARE(m_dialogs.messages.size(), 0);
    }

    void examWindowWithoutUsableFile_data()
    {
        QTest::addColumn<QStringList>("lines"); // none: no file
        QTest::newRow("missing") << QStringList{};
        // A bad date makes the whole file ignored, so even its flag and name are not shown.
        QTest::newRow("broken date") << QStringList{"1", "托福", "下个月"};
    }
    void examWindowWithoutUsableFile()
    {
        QFETCH(QStringList, lines);
        if (!lines.isEmpty())
            writeFile("exam.ini", lines);
        ExamDateWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        QVERIFY(!form.showCountdownCheck->isChecked());
        QCOMPARE(form.examNameEdit->text(), QString("雅斯"));
        // The date comes from m_clock, not the system clock.
        QCOMPARE(form.datePicker->date(), QDate(2027, 3, 1));
        // The form lives on the stack; with delete-on-close left on, close would schedule a delete
        // of a stack object.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(form.close());
    }

    // Five characters save, six are refused and leave the file as it was;
    // saving rewrites the whole file in GB18030 with CR LF.
    void examSave()
    {
        writeFile("exam.ini", {"0", "雅斯", "2027/6/12"});
        QPointer<ExamDateWindow> form = new ExamDateWindow(m_folder.path(), m_dialogs, m_clock, &m_main);
        form->show();
        // Padding is trimmed before counting, leaving six characters: refused.
        form->examNameEdit->setText(" 全国英语四级 ");
        form->saveButton->click();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].text, QString("考试名称有误！"));
        QCOMPARE(m_dialogs.messages[0].title, QString("提示窗口"));
        QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Error);
        // A refused save leaves the file untouched.
        QCOMPARE(readFile("exam.ini"), (QStringList{"0", "雅斯", "2027/6/12"}));

        form->examNameEdit->setText(" 全国英语四 ");
        form->showCountdownCheck->setChecked(true);
        form->datePicker->setDate(QDate(2027, 1, 9));
        form->saveButton->click();
        QCOMPARE(m_dialogs.messages.size(), 2);
        QCOMPARE(m_dialogs.messages[1].text, QString("已写入成功！"));
        QCOMPARE(m_dialogs.messages[1].icon, Dialogs::Icon::Information);
        QFile saved(file("exam.ini"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Exact bytes: every line, the last included, ends with CR LF, and the name is stored
        // trimmed.
        QCOMPARE(saved.readAll(), QStringEncoder("GB18030").encode(QString("1\r\n全国英语四\r\n2027/1/9\r\n")));
        QVERIFY(form->isVisible()); // the window stays open
        form->close();
        QVERIFY(gone(form));
    }

    // A save that cannot write says which file and why.
    void examSaveThatCannotWrite()
    {
        // A folder at the file's path makes both reading and writing fail.
        QVERIFY(QDir(m_folder.path()).mkdir("exam.ini"));
        ExamDateWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // Construction already reported the failed read; clearing it leaves only the save's
        // message to check.
        m_dialogs.messages.clear(); // the read failure
        form.saveButton->click();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY2(m_dialogs.messages[0].text.contains(file("exam.ini")), qPrintable(m_dialogs.messages[0].text));
        // The message also names a folder (文件夹) as the cause.
        QVERIFY2(m_dialogs.messages[0].text.contains("文件夹"), qPrintable(m_dialogs.messages[0].text));
        QVERIFY(!messageTexts().contains("已写入成功！"));
        form.close();
    }

    void examWindowFocusesTheName()
    {
        QPointer<ExamDateWindow> form = new ExamDateWindow(m_folder.path(), m_dialogs, m_clock, &m_main);
        form->show();
        form->activateWindow();
        // Focus only goes to a widget of an active window; QTRY_COMPARE polls because focus
        // arrives through events.
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTRY_COMPARE(QApplication::focusWidget(), form->examNameEdit);
        form->close();
        QVERIFY(gone(form));
    }

    // ---- the special-date window -----------------------------------------

    void specialWindowShowsTheFileAsItIs()
    {
        // A malformed line and an older-format line are listed unchanged.
        const QStringList lines{"2026/12/1          第一条", "2026-12-02 旧的", "随便什么"};
        writeFile("special.ini", lines);
        DatedRemindersWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(form.windowTitle(), QString("特别日期提醒设置"));
        QCOMPARE(form.size(), QSize(528, 287));
        QCOMPARE(entries(form), lines);
        // The first row is selected on opening.
        QCOMPARE(selectedRow(form), 0);
        QCOMPARE(form.datePicker->date(), QDate(2027, 3, 1));
        QCOMPARE(form.reminderEdit->text(), QString());
        QVERIFY(form.addButton->isEnabled());
        // Opening counts as no change.
        QVERIFY(!form.hasUnsavedChanges());
        QVERIFY(!m_main.isEnabled());
        form.close();
        QVERIFY(m_main.isEnabled());
    }

    // Add saves at once; without a file the first add creates it.
    void specialAdd()
    {
        QPointer<DatedRemindersWindow> form = new DatedRemindersWindow(m_folder.path(), m_dialogs, m_clock, &m_main);
        QCOMPARE(form->reminderList->count(), 0);
        // Whitespace-only text counts as empty: refused with a message, no entry, and no file
        // created.
        form->reminderEdit->setText("   ");
        form->addButton->click();
        QCOMPARE(messageTexts(), QStringList{"没有输入完整！"});
        QCOMPARE(form->reminderList->count(), 0);
        QVERIFY(!QFile::exists(file("special.ini")));

        form->datePicker->setDate(QDate(2026, 12, 20));
        form->reminderEdit->setText("  背单词");
        form->addButton->click();
        form->datePicker->setDate(QDate(2027, 1, 5));
        form->reminderEdit->setText("考试");
        form->addButton->click();
        // The text keeps its leading spaces, ten plus two; the second date has no padding.
        const QStringList expected{"2026/12/20            背单词", "2027/1/5          考试"};
        QCOMPARE(entries(*form), expected);
        QCOMPARE(readFile("special.ini"), expected);
        // The newly added entry is selected.
        QCOMPARE(selectedRow(*form), 1);
        QVERIFY(!form->hasUnsavedChanges());
        // Only the refusal: successful adds show no message.
        QCOMPARE(m_dialogs.messages.size(), 1);
        // Nothing unsaved: leaving asks nothing.
        form->exitButton->click();
        QVERIFY(gone(form));
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY(m_main.isEnabled());
    }

    // At most 12 through the window; a longer file is still shown whole.
    void specialTwelveEntries()
    {
        writeFile("special.ini", reminders(11));
        {
            DatedRemindersWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
            form.setAttribute(Qt::WA_DeleteOnClose, false);
            QVERIFY(form.addButton->isEnabled());
            form.reminderEdit->setText("第十二条");
            form.addButton->click();
            QCOMPARE(form.reminderList->count(), 12);
            // The twelfth entry disables Add.
            QVERIFY(!form.addButton->isEnabled());
            // Delete acts on the selected entry, here the one just added.
            form.deleteButton->click();
            QCOMPARE(form.reminderList->count(), 11);
            QVERIFY(form.addButton->isEnabled());
        }
        writeFile("special.ini", reminders(13));
        DatedRemindersWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(form.reminderList->count(), 13);
        // Thirteen from the file are all listed, Add starts disabled, and nothing warns about it.
        QVERIFY(!form.addButton->isEnabled());
        QCOMPARE(m_dialogs.messages.size(), 0);
    }

    // A whole date typed into the field gives that date, over the whole date
    // selected or from its year (tabbed into); today is 2027/3/1.
    void specialTypedDate_data()
    {
        QTest::addColumn<bool>("wholeSelected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        for (bool whole : {true, false}) {
            const char* how = whole ? "over the selection" : "from the year";
            QTest::addRow("%s, another year", how) << whole << "2028/1/2" << "2028/1/2          背单词";
            QTest::addRow("%s, two-digit month and day", how) << whole << "2026/10/20" << "2026/10/20          背单词";
            QTest::addRow("%s, last day", how) << whole << "2027/12/31" << "2027/12/31          背单词";
            QTest::addRow("%s, leap day", how) << whole << "2028/2/29" << "2028/2/29          背单词";
        }
    }
    void specialTypedDate()
    {
        QFETCH(bool, wholeSelected);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        DatedRemindersWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.reminderEdit->setFocus(Qt::OtherFocusReason);
        // The Tab focus reason makes the picker act as if tabbed into, which is how typing starts
        // from its year.
        form.datePicker->setFocus(Qt::TabFocusReason);
        if (wholeSelected)
            QTest::keyClick(form.datePicker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.datePicker, typed);
        form.reminderEdit->setText("背单词");
        form.addButton->click();
        // The file holds just the new line, its date in yyyy/M/d.
        QCOMPARE(readFile("special.ini"), QStringList{line});
        form.close();
    }

    // After a delete the entry that moved up is selected, or the new last one.
    void specialDeleteSelection()
    {
        writeFile("special.ini", reminders(4));
        DatedRemindersWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.reminderList->setCurrentRow(1);
        // Row 1 of four goes; row 1 now holds the former third entry.
        form.deleteButton->click();
        QCOMPARE(entries(form), (QStringList{reminders(4)[0], reminders(4)[2], reminders(4)[3]}));
        QCOMPARE(selectedRow(form), 1);
        form.reminderList->setCurrentRow(2);
        // Row 2 is the last; after it goes the new last row, 1, is selected.
        form.deleteButton->click();
        QCOMPARE(selectedRow(form), 1);
        // Each delete rewrites the file at once.
        QCOMPARE(readFile("special.ini"), (QStringList{reminders(4)[0], reminders(4)[2]}));

        form.reminderList->clearSelection();
        form.deleteButton->click();
        // With nothing selected: an information box, nothing removed, no change.
        QCOMPARE(messageTexts(), QStringList{"请选择想删除的提醒！"});
        QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Information);
        QCOMPARE(form.reminderList->count(), 2);
        QVERIFY(!form.hasUnsavedChanges());
    }

    // Deleting the only entry cannot be saved: the file keeps the line, and
    // leaving asks; Cancel stays, Yes meets the same refusal and leaves.
    void specialEmptyListRefused()
    {
        writeFile("special.ini", reminders(1));
        QPointer<DatedRemindersWindow> form = new DatedRemindersWindow(m_folder.path(), m_dialogs, m_clock, &m_main);
        form->show();
        // Row 0 is selected on opening, so the only entry goes.
        form->deleteButton->click();
        QCOMPARE(form->reminderList->count(), 0);
        QCOMPARE(messageTexts(), QStringList{"列表无内容!"});
        // The empty list is not written, so the file keeps its line while the change stays
        // unsaved.
        QCOMPARE(readFile("special.ini"), reminders(1));
        QVERIFY(form->hasUnsavedChanges());

        // Answers are used in order: Cancel for the first question, Yes for the second.
        m_dialogs.answers = {Dialogs::Answer::Cancel, Dialogs::Answer::Yes};
        form->exitButton->click();
        QCOMPARE(m_dialogs.messages.size(), 2);
        QCOMPARE(m_dialogs.messages[1].text, QString("文件已改变,是否保存?"));
        QCOMPARE(m_dialogs.messages[1].buttons, Dialogs::Buttons::YesNoCancel);
        // Cancel keeps the window open and the main window disabled.
        QVERIFY(!gone(form));
        QVERIFY(form->isVisible() && !m_main.isEnabled());
        form->exitButton->click();
        // mid(2) skips the first refusal and question; Yes tries the save again, is refused again,
        // and the window leaves anyway.
        QCOMPARE(messageTexts().mid(2), (QStringList{"文件已改变,是否保存?", "列表无内容!"}));
        QVERIFY(gone(form));
        QVERIFY(m_main.isEnabled());
    }

    // Reminders that could not be written are not thrown away on leaving:
    // asked to keep them, the window stays open; told not to, it goes.
    void specialFailedSaveKeepsTheWindowOpen()
    {
        QVERIFY(QDir(m_folder.path()).mkdir("special.ini")); // a folder: neither read nor written
        QPointer<DatedRemindersWindow> form = new DatedRemindersWindow(m_folder.path(), m_dialogs, m_clock, &m_main);
        form->show();
        form->reminderEdit->setText("背单词");
        form->addButton->click();
        // The entry stays in the list though it could not be written, and the change stays
        // unsaved.
        QCOMPARE(form->reminderList->count(), 1);
        QVERIFY(form->hasUnsavedChanges());
        // The read failure and the failed add's messages shown so far.
        const int shown = int(m_dialogs.messages.size());

        // Yes retries the save, which fails again, so the window stays; No then leaves without
        // saving.
        m_dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::No};
        form->exitButton->click();
        QCOMPARE(m_dialogs.messages.size(), shown + 2); // the question, then the refusal again
        QVERIFY(!gone(form));
        QVERIFY(form->isVisible() && !m_main.isEnabled());
        form->exitButton->click();
        QVERIFY(gone(form));
        QVERIFY(m_main.isEnabled());
    }

    // The close box asks nothing, unsaved change or not.
    void specialCloseBoxAsksNothing()
    {
        writeFile("special.ini", reminders(1));
        QPointer<DatedRemindersWindow> form = new DatedRemindersWindow(m_folder.path(), m_dialogs, m_clock, &m_main);
        form->show();
        form->deleteButton->click();
        QVERIFY(form->hasUnsavedChanges());
        m_dialogs.messages.clear();
        // close() behaves as the close box: unlike the exit button it never asks, even with
        // unsaved changes.
        form->close();
        QVERIFY(gone(form));
        QCOMPARE(m_dialogs.messages.size(), 0);
        QVERIFY(m_main.isEnabled());
    }

    // A save that cannot write says which file and why, and keeps the list
    // and the flag as they were.
    void specialSaveThatCannotWrite()
    {
        writeFile("special.ini", reminders(2));
        DatedRemindersWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // The file is turned into a folder after it was read, so reading worked but writing fails.
        QVERIFY(QFile::remove(file("special.ini")));
        QVERIFY(QDir(m_folder.path()).mkdir("special.ini"));
        form.reminderEdit->setText("新的");
        form.addButton->click();
        // Only the write failure is shown.
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY2(m_dialogs.messages[0].text.contains(file("special.ini")), qPrintable(m_dialogs.messages[0].text));
        // The new entry stays in the list.
        QCOMPARE(form.reminderList->count(), 3);
        QVERIFY(form.hasUnsavedChanges());
    }

    // A file that is there but cannot be read is never overwritten by the
    // window's empty list.
    void specialUnreadableFileIsNotOverwritten()
    {
        QVERIFY(QDir(m_folder.path()).mkdir("special.ini"));
        DatedRemindersWindow form(m_folder.path(), m_dialogs, m_clock, &m_main);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // The failed read is reported at construction, naming the file.
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY(m_dialogs.messages[0].text.contains(file("special.ini")));
        form.reminderEdit->setText("新的");
        form.addButton->click();
        QCOMPARE(m_dialogs.messages.size(), 2);
        // The failed add did not replace the folder with a file.
        QVERIFY(QFileInfo(file("special.ini")).isDir());
        QVERIFY(form.hasUnsavedChanges());
    }

    // ---- start-up and the menu of the main window ------------------------

    void startUp_data()
    {
        QTest::addColumn<QStringList>("exam");
        QTest::addColumn<QString>("countdown"); // empty: hidden
        // 2027-03-01 to 2027-03-29 is 28 days.
        QTest::newRow("countdown on") << QStringList{"1", "雅斯", "2027/3/29"} << "离雅斯考试还有28天！";
        QTest::newRow("countdown off") << QStringList{"0", "雅斯", "2027/3/29"} << "";
        QTest::newRow("no exam.ini") << QStringList{} << "";
    }
    // The countdown, and one box for each reminder due today, in file
    // order, all before the window is shown.
    void startUp()
    {
        QFETCH(QStringList, exam);
        QFETCH(QString, countdown);
        if (!exam.isEmpty())
            writeFile("exam.ini", exam);
        // Today's line, last year's, a bare date and the older form: all but last year's are due,
        // and the bare date gives an empty box.
        writeFile("special.ini", {"2027/3/1          第一条", "2026/3/1          去年的", "2027/3/1",
                                  "2027-03-01          旧格式"});
        initPictures();
        RecordedLauncher launcher;
        // Building the main window reads both files and shows the reminder boxes.
        MainWindow window(ProgramFolders{m_folder.path(), m_folder.path()}, m_dialogs, m_clock, launcher, [] {
            return std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, std::make_shared<CaptureRecording>());
        });
        QCOMPARE(messageTexts(), (QStringList{"第一条", "", "旧格式"}));
        // Each box came up before any window was visible.
        QCOMPARE(m_dialogs.windowShown, (QList<bool>{false, false, false}));
        for (const auto& m : m_dialogs.messages) {
            QCOMPARE(m.title, QString("特别提醒窗口"));
            QCOMPARE(m.icon, Dialogs::Icon::None);
        }
        window.show();
        // The label is visible only when exam.ini asks for the countdown.
        QCOMPARE(window.countdownLabel->isVisible(), !countdown.isEmpty());
        if (!countdown.isEmpty())
            QCOMPARE(window.countdownLabel->text(), countdown);
    }

    // The two entries of the system menu open their windows, which disable
    // the main window until they close; a new start shows what was saved.
    void menuOpensTheWindows()
    {
        initPictures();
        RecordedLauncher launcher;
        auto start = [&] {
            return std::make_unique<MainWindow>(ProgramFolders{m_folder.path(), m_folder.path()}, m_dialogs, m_clock, launcher, [] {
                return std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, std::make_shared<CaptureRecording>());
            });
        };
        auto window = start();
        window->show();
        // Finds the visible top-level SecondaryWindow, if any.
        auto opened = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<SecondaryWindow*>(w) && w->isVisible())
                    return static_cast<SecondaryWindow*>(w);
            // The cast gives both returns the same type, as lambda return deduction needs.
            return static_cast<SecondaryWindow*>(nullptr);
        };

        window->examDateAction->trigger();
        QPointer<ExamDateWindow> exam = qobject_cast<ExamDateWindow*>(opened());
        QVERIFY(exam);
        QVERIFY(!window->isEnabled());
        // Each save that writes shows the new countdown at once, or hides it;
        // a refused one leaves it as it was.
        const struct {
            const char* name;
            bool shown;
            QDate date;
            const char* countdown; // empty: hidden
        } saves[] = {{"雅斯", true, QDate(2027, 3, 8), "离雅斯考试还有7天！"},
                     {"托福", true, QDate(2027, 3, 4), "离托福考试还有3天！"},
                     {"全国英语四级", true, QDate(2027, 3, 9), "离托福考试还有3天！"},
                     {"托福", false, QDate(2027, 3, 4), ""},
                     {"雅斯", true, QDate(2027, 3, 4), "离雅斯考试还有3天！"}};
        // 3-1 to 3-8 is 7 days, to 3-4 is 3; the six-character name is refused, so the caption
        // stays as before; unchecked hides it; the last save shows it again.
        for (const auto& save : saves) {
            exam->examNameEdit->setText(save.name);
            exam->showCountdownCheck->setChecked(save.shown);
            exam->datePicker->setDate(save.date);
            exam->saveButton->click();
            // *countdown != 0 tests for a non-empty expected caption.
            QCOMPARE(window->countdownLabel->isVisible(), *save.countdown != 0);
            if (*save.countdown)
                QCOMPARE(window->countdownLabel->text(), QString(save.countdown));
        }
        exam->exitButton->click();
        QVERIFY(gone(exam));
        QVERIFY(window->isEnabled());

        window->specialDatesAction->trigger();
        QPointer<DatedRemindersWindow> special = qobject_cast<DatedRemindersWindow*>(opened());
        QVERIFY(special);
        QVERIFY(!window->isEnabled());
        special->reminderEdit->setText("今天");
        // The picker starts at today, so this reminder is due at the next start.
        special->addButton->click();
        special->close();
        QVERIFY(gone(special));
        QVERIFY(window->isEnabled());

        // Cleared so only the second start's boxes are checked.
        m_dialogs.messages.clear();
        // start() builds the new main window first; the assignment then destroys the earlier one.
        window = start();
        window->show();
        // The last saved settings: 3-1 to 3-4 is 3 days.
        QCOMPARE(window->countdownLabel->text(), QString("离雅斯考试还有3天！"));
        QVERIFY(window->countdownLabel->isVisible());
        QCOMPARE(messageTexts(), QStringList{"今天"});
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestReminderWindows)
#include "tst_reminder_windows.moc"
