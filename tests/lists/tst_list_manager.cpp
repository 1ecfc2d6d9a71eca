#include "FileBytes.h"
#include "ListManager.h"
#include "WindowRig.h"
#include "GbLineFile.h"
#include "SeamFakes.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using Answer = Dialogs::Answer;

// The list manager shown beside a stand-in main window, in a temporary
// program folder that is also the process's current folder.
struct ManagerRig {
    QTemporaryDir folder;
    QString previousCurrent = QDir::currentPath();
    ScriptedDialogs dialogs;
    QWidget main;
    std::unique_ptr<ListManager> form;

    ManagerRig()
    {
        QDir::setCurrent(folder.path());
        main.show();
        form = std::make_unique<ListManager>(folder.path(), dialogs, &main);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    ~ManagerRig() { QDir::setCurrent(previousCurrent); }

    QString path(const QString& name) const { return folder.filePath(name); }
    QString list(const QString& name, const QStringList& lines) const
    {
        const QString p = path(name);
        if (!GbLineFile::writeGbLines(p, lines, nullptr))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }
    void add(const QStringList& recordings)
    {
        for (const QString& r : recordings) {
            dialogs.openAnswers << r;
            form->AddEntry();
        }
    }
    void open(const QString& listFile)
    {
        dialogs.openAnswers << listFile;
        form->OpenList();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : dialogs.messages)
            out << m.text;
        return out;
    }
    QString selectedText() const
    {
        const int i = form->selectedIndex();
        return i < 0 ? QString() : form->entryList->item(i)->text();
    }
    // The commands' enabled states, 打开 新建 保存 增加 删除 另存 退出.
    QString enabled() const
    {
        QString out;
        for (QPushButton* b : {form->openButton, form->newButton, form->saveButton, form->addButton, form->deleteButton,
                               form->saveAsButton, form->exitButton})
            out += b->isEnabled() ? 'T' : 'F';
        return out;
    }
    static QStringList recordings(int count, const QString& ext = "mp3")
    {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << QString("D:\\课文\\%1.%2").arg(i).arg(ext);
        return out;
    }
};

class TestListManager : public QObject {
    Q_OBJECT


private slots:
    // On loading: the main window is disabled, only open, new and exit work,
    // the list box has the focus; closing enables the main window again.
    void loadingAndUnloading()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        QCOMPARE(f.windowTitle(), QString("管理列表管理"));
        QVERIFY(!rig.main.isEnabled());
        QVERIFY(f.isEnabled());
        QCOMPARE(rig.enabled(), QString("TTFFFFT"));
        QCOMPARE(f.entryList->count(), 0);
        QCOMPARE(QApplication::focusWidget(), f.entryList);
        QCOMPARE(f.pathBar->findChild<QLabel*>("one"), f.listPathPanel);
        QCOMPARE(f.pathBar->findChild<QLabel*>("two"), f.sparePanel);
        QCOMPARE(f.listPathPanel->text(), QString());
        f.exitButton->click();
        QVERIFY(!f.isVisible());
        QVERIFY(rig.main.isEnabled());
        QCOMPARE(rig.dialogs.messages.size(), 0);
    }

    // From the File menu, each time: the player behind the manager takes no
    // key until the manager closes, and choosing the entry again while a
    // manager is open brings that one forward with its unsaved list.
    void openedFromTheMenuAgain_data()
    {
        QTest::addColumn<int>("openings");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
        QTest::newRow("three times") << 3;
    }
    void openedFromTheMenuAgain()
    {
        QFETCH(int, openings);
        WindowRig rig;
        MainWindow& w = *rig.window;
        for (int i = 1; i <= openings; ++i) {
            w.makeListAction->trigger();
            ListManager* manager = w.listManager();
            QVERIFY(manager && manager->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(manager));
            QVERIFY2(!w.isEnabled(), qPrintable(QString("opening %1").arg(i)));
            rig.key(Qt::Key_Space); // the open button has the player's focus
            rig.alt(Qt::Key_C);
            QCOMPARE(rig.dialogs.openedIn.size(), 0);
            if (i < openings) {
                manager->exitButton->click();
                QVERIFY(w.isEnabled());
            }
        }
        QPointer<ListManager> open = w.listManager();
        open->NewList();
        rig.dialogs.openAnswers << "D:\\课文\\1.mp3";
        open->AddEntry();
        w.makeListAction->trigger();
        QVERIFY(open && w.listManager() == open);
        QVERIFY(open->isVisible());
        QCOMPARE(open->entries(), QStringList{"D:\\课文\\1.mp3"});
        QVERIFY(!w.isEnabled());
        rig.dialogs.answers << Answer::No;
        open->exitButton->click();
        QVERIFY(w.isEnabled());
    }

    // The layout table, in pixels of 15 twips.
    void layout()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        // The designed size, taller by what the path bar's text needs.
        QCOMPARE(f.width(), 288);
        QVERIFY(f.height() >= 295);
        const struct {
            QWidget* control;
            const char* caption;
            QRect place;
        } table[] = {
            {f.openButton, "打开", {8, 8, 49, 17}},   {f.newButton, "新建", {83, 8, 49, 17}},
            {f.saveButton, "保存", {157, 8, 49, 17}}, {f.saveAsButton, "另存", {232, 8, 49, 17}},
            {f.entryList, "", {8, 40, 273, 208}},       {f.addButton, "增加", {8, 256, 49, 17}},
            {f.deleteButton, "删除", {120, 256, 49, 17}}, {f.exitButton, "退出", {232, 256, 49, 17}},
            {f.pathBar, "", {0, 277, 288, 18}},
        };
        for (const auto& row : table) {
            if (row.control == f.pathBar) { // as tall as its text needs, from the designed top
                QCOMPARE(row.control->geometry().topLeft(), row.place.topLeft());
                QCOMPARE(row.control->width(), row.place.width());
                QVERIFY(row.control->height() >= row.place.height());
                QCOMPARE(row.control->geometry().bottom(), f.height() - 1);
                continue;
            }
            QCOMPARE(row.control->geometry(), row.place);
            if (auto* b = qobject_cast<QPushButton*>(row.control))
                QCOMPARE(b->text(), QString::fromUtf8(row.caption)); // no access keys
        }
    }

    // Tab goes from the list box through 打开 ... 退出 by number; space presses
    // the focused button. The commands have no access keys.
    void keyboard()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        QWindow* window = f.windowHandle();
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.openButton);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.newButton);
        QTest::keyClick(window, Qt::Key_Space); // 新建
        QCOMPARE(f.ListPath, QString("未命名.lst"));
        QWidget* const order[] = {f.saveButton, f.addButton, f.deleteButton, f.saveAsButton, f.exitButton, f.entryList, f.openButton};
        for (QWidget* next : order) {
            QTest::keyClick(window, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Back to 增加, and space adds.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.addButton);
        rig.dialogs.openAnswers << "D:\\课文\\1.mp3";
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(f.entries(), QStringList{"D:\\课文\\1.mp3"});
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Space); // 删除
        QCOMPARE(f.entryList->count(), 0);
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        rig.dialogs.answers << Answer::No;
        QTest::keyClick(window, Qt::Key_Space); // 退出
        QVERIFY(!f.isVisible());
        QCOMPARE(rig.texts(), QStringList{"文件已改变,是否保存?"});
        for (QPushButton* b : f.findChildren<QPushButton*>())
            QVERIFY(!b->text().contains('&'));
    }

    // Twelve entries at most by adding; the add dialog starts in path.ini's
    // folder and rewrites it; a cancelled add still selects the last entry.
    void addingStopsAtTwelve()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        f.NewList();
        QCOMPARE(rig.enabled(), QString("TTTTTTT"));
        QCOMPARE(f.listPathPanel->text(), QString("未命名.lst"));
        rig.add(ManagerRig::recordings(11));
        QVERIFY(f.addButton->isEnabled());
        QVERIFY(f.hasUnsavedChanges());
        QCOMPARE(rig.dialogs.filters.last(), QString("语音文件(*.wav;*.mp3;*.ra;*.rm;*.ram)|*.wav;*.mp3;*.ra;*.rm;*.ram"));
        QCOMPARE(rig.dialogs.openedIn.first(), QString());
        QCOMPARE(rig.dialogs.openedIn.last(), QString("D:\\课文\\"));
        rig.add({"E:\\听力\\12.mp3"});
        QVERIFY(!f.addButton->isEnabled());
        QCOMPARE(rig.selectedText(), QString("E:\\听力\\12.mp3"));
        QCOMPARE(GbLineFile::readGbLines(f.PathIniFile).lines, QStringList{"E:\\听力\\"});
        f.entryList->setCurrentRow(3);
        f.DeleteEntry();
        QVERIFY(f.addButton->isEnabled());
        f.entryList->setCurrentRow(0);
        f.AddEntry(); // cancelled
        QCOMPARE(f.entryList->count(), 11);
        QCOMPARE(f.selectedIndex(), 10);
    }

    // A hand-made list of 13 shows whole with adding disabled until 11 remain.
    void handMadeListOfThirteen()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        const QString file = rig.list("thirteen.lst", ManagerRig::recordings(13));
        rig.open(file);
        QCOMPARE(rig.dialogs.filters.last(), QString("语音文件(*.lst)|*.lst"));
        QCOMPARE(f.entries(), ManagerRig::recordings(13));
        QCOMPARE(f.selectedIndex(), 0);
        QVERIFY(!f.hasUnsavedChanges());
        QCOMPARE(f.ListPath, file);
        QCOMPARE(f.listPathPanel->text(), file);
        QCOMPARE(rig.enabled(), QString("TTTFTTT"));
        f.DeleteEntry();
        QCOMPARE(f.entryList->count(), 12);
        QVERIFY(!f.addButton->isEnabled());
        f.DeleteEntry();
        QVERIFY(f.addButton->isEnabled());
        QVERIFY(f.hasUnsavedChanges());
    }

    // Opening shows lines as stored, spaces and mixed kinds included.
    void openingShowsLinesAsStored()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        const QStringList lines{"  D:\\a.wav ", "", "D:\\b.mp3"};
        rig.open(rig.list("mixed.lst", lines));
        QCOMPARE(f.entries(), lines);
        QCOMPARE(rig.dialogs.messages.size(), 0);
        // One that cannot be read is reported; the list shown stays.
        rig.open(rig.path("gone.lst"));
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY(rig.texts()[0].contains("gone.lst"));
        QVERIFY(rig.texts()[0].contains("文件不存在"));
        QCOMPARE(f.entries(), lines);
        QCOMPARE(f.ListPath, rig.path("mixed.lst"));
    }

    void selectionAfterDelete_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<bool>("unsavedAfter");
        QTest::newRow("middle: the one that followed") << 3 << 1 << "D:\\课文\\3.mp3" << true;
        QTest::newRow("last: the new last") << 3 << 2 << "D:\\课文\\2.mp3" << true;
        QTest::newRow("only: none") << 1 << 0 << "" << true;
        QTest::newRow("none selected: told") << 3 << -1 << "" << false;
    }

    void selectionAfterDelete()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(QString, selectedAfter);
        QFETCH(bool, unsavedAfter);
        ManagerRig rig;
        ListManager& f = *rig.form;
        rig.open(rig.list("list.lst", ManagerRig::recordings(count)));
        f.entryList->setCurrentRow(selected);
        if (selected < 0)
            f.entryList->clearSelection();
        QCOMPARE(f.selectedIndex(), selected);
        f.DeleteEntry();
        QCOMPARE(rig.selectedText(), selectedAfter);
        QCOMPARE(f.hasUnsavedChanges(), unsavedAfter);
        if (selected < 0) {
            QCOMPARE(rig.texts(), QStringList{"请选择想删除的语音文件！"});
            QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Information);
            QCOMPARE(rig.dialogs.messages[0].title, QString("提示窗口"));
            QCOMPARE(f.entryList->count(), count);
            QCOMPARE(f.selectedIndex(), -1);
        } else {
            QCOMPARE(f.entryList->count(), count - 1);
        }
    }

    // "保存" after "新建" writes 未命名.lst into the current folder without asking.
    void saveWritesTheListPath()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        f.NewList();
        rig.add({"D:\\课文\\1.mp3", "D:\\课文\\2.mp3"});
        f.SaveList();
        QCOMPARE(rig.dialogs.openedIn.size(), 2); // the two adds; no save dialog
        QCOMPARE(fileBytes(rig.path("未命名.lst")),
                 QStringEncoder("GB18030").encode(QString("D:\\课文\\1.mp3\r\nD:\\课文\\2.mp3\r\n")));
        QVERIFY(!f.hasUnsavedChanges());
        // Saving over it again replaces the whole content.
        f.entryList->setCurrentRow(0);
        f.DeleteEntry();
        f.SaveList();
        QCOMPARE(GbLineFile::readGbLines(rig.path("未命名.lst")).lines, QStringList{"D:\\课文\\2.mp3"});
    }

    // Refused saves: the message, nothing written, no dialog, the unsaved changes kept.
    void refusedSavesWriteNothing_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QStringList{} << "列表无内容!";
        QTest::newRow("wav and mp3") << QStringList{"D:\\a.wav", "D:\\b.mp3"} << "操作失败,列表中必须为同类型的文件!";
        QTest::newRow("wav and WAV") << QStringList{"D:\\a.wav", "D:\\b.WAV"} << "操作失败,列表中必须为同类型的文件!";
    }

    void refusedSavesWriteNothing()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        ManagerRig rig;
        ListManager& f = *rig.form;
        const QString existing = rig.list("kept.lst", {"D:\\old.mp3"});
        rig.open(existing);
        f.DeleteEntry();
        rig.add(entries);
        const int dialogs = rig.dialogs.openedIn.size();
        f.SaveList();
        rig.dialogs.saveAnswers << rig.path("other.lst");
        f.SaveListAs();
        QCOMPARE(rig.texts(), (QStringList{message, message}));
        QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Information);
        QCOMPARE(rig.dialogs.openedIn.size(), dialogs); // the checks come before the save dialog
        QCOMPARE(fileBytes(existing), QByteArray("D:\\old.mp3\r\n"));
        QVERIFY(!QFile::exists(rig.path("other.lst")));
        QVERIFY(f.hasUnsavedChanges());
    }

    // "另存": the chosen file becomes the list's path and path.ini's folder;
    // a cancelled dialog changes nothing; a target that cannot be written is
    // reported by name and reason, and the list stays unsaved.
    void saveAs()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        f.NewList();
        rig.add({"D:\\a.mp3"});
        f.SaveListAs(); // cancelled
        QCOMPARE(f.ListPath, QString("未命名.lst"));
        QVERIFY(f.hasUnsavedChanges());
        QCOMPARE(rig.dialogs.filters.last(), QString("语音文件(*.lst)|*.lst"));
        QCOMPARE(rig.dialogs.openedIn.last(), QString("D:\\"));

        rig.dialogs.saveAnswers << rig.path("no such folder/a.lst");
        f.SaveListAs();
        QCOMPARE(rig.texts().size(), 1);
        QVERIFY(rig.texts()[0].contains("a.lst"));
        QVERIFY(rig.texts()[0].contains("文件夹不存在"));
        QCOMPARE(f.ListPath, QString("未命名.lst"));
        QVERIFY(f.hasUnsavedChanges());

        QDir(rig.folder.path()).mkdir("lists");
        rig.dialogs.saveAnswers << rig.path("lists/a.lst");
        f.SaveListAs();
        QCOMPARE(f.ListPath, rig.path("lists/a.lst"));
        QCOMPARE(f.listPathPanel->text(), rig.path("lists/a.lst"));
        QVERIFY(!f.hasUnsavedChanges());
        QCOMPARE(GbLineFile::readGbLines(f.PathIniFile).lines, QStringList{rig.path("lists") + "/"});
        QCOMPARE(GbLineFile::readGbLines(rig.path("lists/a.lst")).lines, QStringList{"D:\\a.mp3"});

        // "保存" once its folder is gone: told, and the list stays unsaved.
        rig.add({"D:\\b.mp3"});
        QVERIFY(QDir(rig.path("lists")).removeRecursively());
        f.SaveList();
        QVERIFY(rig.texts().last().contains("a.lst"));
        QVERIFY(rig.texts().last().contains("文件夹不存在"));
        QVERIFY(f.hasUnsavedChanges());

        QVERIFY(QDir(rig.folder.path()).mkdir("lists"));
        // A name typed without a suffix is saved as a list the dialogs show
        // again; one with a suffix of its own keeps it.
        const struct {
            const char *typed, *written;
        } names[] = {{"lists/第一课", "lists/第一课.lst"}, {"lists/第二课.txt", "lists/第二课.txt"},
                     {"lists/第三课.LST", "lists/第三课.LST"}};
        for (const auto& name : names) {
            rig.dialogs.saveAnswers << rig.path(name.typed);
            f.SaveListAs();
            QCOMPARE(f.ListPath, rig.path(name.written));
            QCOMPARE(GbLineFile::readGbLines(rig.path(name.written)).lines, (QStringList{"D:\\a.mp3", "D:\\b.mp3"}));
        }
        QVERIFY(!QFile::exists(rig.path("lists/第一课")));
    }

    // "文件已改变,是否保存?" before 打开, 新建, 退出 and the close box. Cancel
    // stops the command; Yes saves first. A list that could not be kept (mixed
    // kinds) stops the command too; an empty one has nothing to lose.
    void unsavedChanges_data()
    {
        QTest::addColumn<QStringList>("entries"); // added after 新建; "" adds and deletes one
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("goesOn");
        const QString ask = "文件已改变,是否保存?";
        const QString mixed = "操作失败,列表中必须为同类型的文件!";
        const QStringList one{"D:\\a.mp3"};
        const QStringList wavMp3{"D:\\a.wav", "D:\\b.mp3"};
        QTest::newRow("No, 新建") << one << "new" << int(Answer::No) << QStringList{ask} << true;
        QTest::newRow("Cancel, 打开") << one << "open" << int(Answer::Cancel) << QStringList{ask} << false;
        QTest::newRow("Cancel, 退出") << one << "exit" << int(Answer::Cancel) << QStringList{ask} << false;
        QTest::newRow("Yes, 退出, saved") << one << "exit" << int(Answer::Yes) << QStringList{ask} << true;
        QTest::newRow("Yes, 退出, empty list") << QStringList{""} << "exit" << int(Answer::Yes)
                                              << QStringList{ask, "列表无内容!"} << true;
        QTest::newRow("Yes, 新建, mixed kinds") << wavMp3 << "new" << int(Answer::Yes) << QStringList{ask, mixed} << false;
        QTest::newRow("Yes, 打开, mixed kinds") << wavMp3 << "open" << int(Answer::Yes) << QStringList{ask, mixed} << false;
        QTest::newRow("Yes, close box, mixed kinds") << wavMp3 << "close box" << int(Answer::Yes)
                                                    << QStringList{ask, mixed} << false;
        QTest::newRow("Cancel, close box") << one << "close box" << int(Answer::Cancel) << QStringList{ask} << false;
        QTest::newRow("No, close box") << one << "close box" << int(Answer::No) << QStringList{ask} << true;
    }

    void unsavedChanges()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, goesOn);
        ManagerRig rig;
        ListManager& f = *rig.form;
        f.NewList();
        if (entries == QStringList{""}) {
            rig.add({"D:\\a.mp3"});
            f.DeleteEntry();
        } else {
            rig.add(entries);
        }
        const int dialogs = rig.dialogs.openedIn.size();
        const QStringList before = f.entries();
        rig.dialogs.answers << Answer(answer);
        if (command == "new") {
            f.NewList();
            QCOMPARE(f.entryList->count() == 0 && !before.isEmpty(), goesOn);
        } else if (command == "open") {
            f.OpenList(); // its dialog, if shown, is cancelled
            QCOMPARE(rig.dialogs.openedIn.size() > dialogs, goesOn);
        } else {
            command == "exit" ? f.exitButton->click() : void(f.close());
            QCOMPARE(!f.isVisible(), goesOn);
            QCOMPARE(rig.main.isEnabled(), goesOn);
        }
        QCOMPARE(rig.texts(), messages);
        QCOMPARE(rig.dialogs.messages[0].buttons, Dialogs::Buttons::YesNoCancel);
        QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Information);
        if (!goesOn)
            QCOMPARE(f.entries(), before);
        const bool saved = answer == int(Answer::Yes) && messages.size() == 1;
        QCOMPARE(QFile::exists(rig.path("未命名.lst")), saved);
        QCOMPARE(f.hasUnsavedChanges(), !saved);
    }

    // After No to the question in 新建, the new list still counts as changed:
    // 退出 asks again. Unchanged, the close box asks nothing.
    void questionComesAgain()
    {
        ManagerRig rig;
        ListManager& f = *rig.form;
        f.NewList();
        rig.add({"D:\\a.mp3"});
        rig.dialogs.answers << Answer::No << Answer::No;
        f.NewList();
        f.exitButton->click();
        QCOMPARE(rig.texts(), (QStringList{"文件已改变,是否保存?", "文件已改变,是否保存?"}));
        QVERIFY(!f.isVisible());

        ManagerRig unchanged;
        unchanged.open(unchanged.list("a.lst", {"D:\\a.mp3"}));
        unchanged.form->close();
        QVERIFY(!unchanged.form->isVisible());
        QCOMPARE(unchanged.dialogs.messages.size(), 0);
    }
};

QTEST_MAIN(TestListManager)
#include "tst_list_manager.moc"
