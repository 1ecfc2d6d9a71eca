#include "Fixtures.h"
#include "WindowRig.h"

#include "AboutWindow.h"
#include "AuthorAddress.h"
#include "ChineseUi.h"
#include "FixedPitchText.h"
#include "HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

// The About and Help windows over a playing main window (with the other
// windows of the menus, which behave alike), and the companion programs the
// Functions menu starts.
class TestInfoWindows : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    QString wav() const { return m_media.filePath("lesson.wav"); }

    template <typename Window>
    static Window* openWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(top); window && window->isVisible())
                return window;
        return nullptr;
    }
    // The menu entry that opens each window of the menus.
    static QAction* menuEntry(MainWindow& w, const QString& window)
    {
        const QMap<QString, QAction*> entries{{"help", w.helpAction},
                                              {"about", w.aboutAction},
                                              {"list manager", w.makeListAction},
                                              {"exam date", w.examDateAction},
                                              {"special dates", w.specialDatesAction},
                                              {"repeat settings", w.repeatSettingsAction}};
        return entries.value(window);
    }
    static int lamp(MainWindow& w)
    {
        return w.blueLamp->isVisible() ? 1 : w.greenLamp->isVisible() ? 2 : w.redLamp->isVisible() ? 3 : 0;
    }
    // A lesson playing in real time, repeating a stretch when asked.
    static void play(WindowRig& rig, const QString& file, bool repeating)
    {
        rig.dialogs.openAnswers << file;
        rig.window->OpenVoiceFile();
        QTRY_VERIFY(rig.window->waveDevice->Position() > 300);
        if (repeating)
            rig.key(Qt::Key_Space);
        QCOMPARE(rig.window->statusLabel->text(), QString(repeating ? "正在复读..." : "正在播放..."));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Fixtures::writeWav(wav(), 44100, 2, Fixtures::counting(44100 * 20)));
    }

    void helpTexts()
    {
        setUpChineseUi(*qApp); // the program's own font and its line height
        WindowRig rig;
        rig.window->helpAction->trigger();
        HelpWindow* help = openWindow<HelpWindow>();
        QVERIFY(help);
        // Top-level and unowned, without a task-bar entry of its own.
        QVERIFY(help->isWindow() && !help->parentWidget());
        QCOMPARE(help->windowHandle()->type(), Qt::Tool);
        QCOMPARE(help->windowTitle(), QString("帮助"));
        // The designed size, taller by what the font's lines need.
        QCOMPARE(help->width(), 448);
        QVERIFY(help->height() >= 293);
        QCOMPARE(help->purposeText->toPlainText(),
                 QString("    Vorel复读机是一款英语学习软件,能够帮助学习者进行英语复读、听力训练、听写练习, "
                         "使英语学习者通过听写、读背快速突破英语听力 ."));
        QCOMPARE(help->repeatText->toPlainText(),
                 QString("    该软件使用简单,播放中只需按一下空格键,系统就会反复播放上一次空格键到这一次之间的学习内容,"
                         "再按一下空格键,系统又会继续播放后面的学习内容.学习者几乎不需要任何帮助,就能够快速掌握其使用方法."));
        const QString hotKeys = "    快捷键:       开始播放   <Alt_S>     停止播放   <Alt_X>                           复读       <空 格>     打开文件   <Alt_C>                           暂停       <Alt_Z>     继续       <Alt_Z>                           快进       <Alt_D>     后退       <Alt_A>                           退出       <Alt_Q>                                                  慢速/快速  <[>/<]>     原速       <=>                               复读终点   <,>/<.>     复读起点   <Shift+,/.>";
        QCOMPARE(help->hotKeysText->text(), hotKeys);
        // As the box shows it: two columns, each label under the one above.
        QCOMPARE(help->hotKeysText->columns(), 68);
        const QStringList shown = fixedPitchLines(hotKeys, help->hotKeysText->columns());
        QCOMPARE(shown.size(), 7);
        QCOMPARE(shown[0].trimmed(), QString("快捷键:       开始播放   <Alt_S>     停止播放   <Alt_X>"));
        QCOMPARE(shown[1].trimmed(), QString("复读       <空 格>     打开文件   <Alt_C>"));
        QCOMPARE(shown[2].trimmed(), QString("暂停       <Alt_Z>     继续       <Alt_Z>"));
        QCOMPARE(shown[3].trimmed(), QString("快进       <Alt_D>     后退       <Alt_A>"));
        QCOMPARE(shown[4].trimmed(), QString("退出       <Alt_Q>"));
        QCOMPARE(shown[5].trimmed(), QString("慢速/快速  <[>/<]>     原速       <=>"));
        QCOMPARE(shown[6].trimmed(), QString("复读终点   <,>/<.>     复读起点   <Shift+,/.>"));
        for (int i = 1; i < 7; ++i) // 18 half-width cells: "    快捷键:       "
            QVERIFY2(shown[i].startsWith(QString(18, ' ') + shown[i].trimmed().left(2)), qPrintable(shown[i]));
        // Every line shows whole, and the box ends before the formats begin.
        const int lineHeight = help->hotKeysText->fontMetrics().height();
        QVERIFY2(shown.size() * lineHeight <= help->hotKeysText->contentsRect().height(),
                 qPrintable(QString("%1 lines of %2 px in %3 px").arg(shown.size()).arg(lineHeight).arg(help->hotKeysText->contentsRect().height())));
        QVERIFY(help->hotKeysText->geometry().bottom() < help->formatsText->geometry().top());
        // The formats, and no software to install first: the player decodes them itself.
        QCOMPARE(help->formatsText->toPlainText(), QString("    该软件能够播放WAV、MP3、RA、RM、RAM等多种语音文件."));
        QCOMPARE(help->closeButton->text(), QString("关闭"));
        QCOMPARE(help->mailCaption->text(), QString("Email:"));
        QCOMPARE(help->mailLabel->text(), QString(AuthorMailAddress));
    }

    // A word too long for the box breaks inside; one that fits moves down whole.
    void fixedPitchWrapping()
    {
        QCOMPARE(fixedPitchLines("ab cd", 4), (QStringList{"ab ", "cd"}));
        QCOMPARE(fixedPitchLines("abcdef", 4), (QStringList{"abcd", "ef"}));
        QCOMPARE(fixedPitchLines("复读 机", 4), (QStringList{"复读", " 机"}));
        QCOMPARE(fixedPitchLines("复", 1), (QStringList{"复"}));
        QCOMPARE(fixedPitchLines("", 10), QStringList());
    }

    void aboutTexts()
    {
        WindowRig rig;
        rig.window->aboutAction->trigger();
        AboutWindow* about = openWindow<AboutWindow>();
        QVERIFY(about);
        QVERIFY(about->isWindow() && !about->parentWidget());
        QCOMPARE(about->windowHandle()->type(), Qt::Tool);
        QCOMPARE(about->windowTitle(), QString(" "));
        QCOMPARE(about->width(), 230);
        QVERIFY(about->height() >= 171);
        QCOMPARE(about->titleLabel->text(), QString("Vorel复读机"));
        QVERIFY(about->titleLabel->font().bold());
        QCOMPARE(about->purposeText->toPlainText(),
                 QString("    这是一款支持MP3、RA、RM、RAM、WAV等多种语音文件播放的英语学习软件, "
                         "能够帮助学习者进行英语复读、听力训练、听写练习, "
                         "使英语学习者通过听写、读背快速突破英语听力 ."));
        QVERIFY(!about->iconImage->pixmap().isNull());
        QCOMPARE(about->mailCaption->text(), QString("Email:"));
        QCOMPARE(about->mailLabel->text(), QString(AuthorMailAddress));
        QCOMPARE(about->webCaption->text(), QString("网 址:"));
        QCOMPARE(about->webLabel->text(), QString(AuthorWebAddress));
        QCOMPARE(about->closeButton->text(), QString("关闭"));
    }

    // While a window of the menus is open (these two, and the list manager
    // and the reminder settings alike) the main window takes no input and the
    // lesson goes on; closing it gives the main window back its focus and lamp.
    void mainWindowWaitsBehind_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<QString>("closedBy");
        QTest::newRow("help, playing") << "help" << false << "关闭";
        QTest::newRow("help, repeating") << "help" << true << "关闭";
        QTest::newRow("help, repeating, Esc") << "help" << true << "Esc";
        QTest::newRow("about, playing") << "about" << false << "关闭";
        QTest::newRow("about, repeating, close box") << "about" << true << "close box";
        QTest::newRow("list manager, repeating, close box") << "list manager" << true << "close box";
        QTest::newRow("exam date, playing, close box") << "exam date" << false << "close box";
        QTest::newRow("special dates, repeating, close box") << "special dates" << true << "close box";
        QTest::newRow("repeat settings, repeating, close box") << "repeat settings" << true << "close box";
    }
    void mainWindowWaitsBehind()
    {
        QFETCH(QString, entry);
        QFETCH(bool, repeating);
        QFETCH(QString, closedBy);
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        play(rig, wav(), repeating);
        menuEntry(w, entry)->trigger();
        SecondaryWindow* window = openWindow<SecondaryWindow>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(!w.isEnabled());
        rig.key(Qt::Key_Space); // reaches nothing
        QCOMPARE(w.statusLabel->text(), QString(repeating ? "正在复读..." : "正在播放..."));
        const qint64 before = w.waveDevice->Position();
        QTRY_VERIFY(w.waveDevice->Position() != before); // still playing behind it
        w.showLamp(Lamp::Blue); // a wrong lamp meanwhile: activation puts the right one back
        if (closedBy == "close box")
            window->close();
        else if (closedBy == "Esc")
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        else
            (entry == "help" ? static_cast<HelpWindow*>(window)->closeButton : static_cast<AboutWindow*>(window)->closeButton)->click();
        QVERIFY(w.isEnabled());
        QTRY_COMPARE(rig.focus(), w.repeatButton);
        QCOMPARE(lamp(w), repeating ? 3 : 2);
        QTRY_VERIFY(!openWindow<SecondaryWindow>());
        rig.key(Qt::Key_Space); // space toggles the repeat again
        QCOMPARE(w.statusLabel->text(), QString(repeating ? "正在播放..." : "正在复读..."));
    }

    // The window manager's close box of the main window, while a window of
    // the menus is open, closes nothing: that window comes forward and the
    // lesson plays on. Once it is closed, the close box closes the player.
    void closeBoxWhileAnotherWindowIsOpen_data()
    {
        QTest::addColumn<QString>("entry");
        for (const char* entry : {"help", "about", "list manager", "exam date", "special dates", "repeat settings"})
            QTest::newRow(entry) << entry;
    }
    void closeBoxWhileAnotherWindowIsOpen()
    {
        QFETCH(QString, entry);
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        play(rig, wav(), false);
        menuEntry(w, entry)->trigger();
        QPointer<SecondaryWindow> window = openWindow<SecondaryWindow>();
        QVERIFY(window);
        w.activateWindow(); // the main window in front, as a click on its title bar puts it
        QVERIFY(QTest::qWaitForWindowActive(w.windowHandle()));
        w.windowHandle()->close(); // as the window manager's close message does
        QVERIFY(w.isVisible());
        QVERIFY(window && window->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
        const qint64 before = w.waveDevice->Position();
        QTRY_VERIFY(w.waveDevice->Position() > before);
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));

        window->close();
        QTRY_VERIFY(w.isEnabled());
        w.windowHandle()->close();
        QVERIFY(!w.isVisible());
    }

    // Each entry starts its program from the program folder, bare, without arguments.
    void launches_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("program");
        QTest::newRow("日历") << "calendar" << "app/Dayboard";
        QTest::newRow("练习薄") << "notebook" << "app/note";
    }
    void launches()
    {
        QFETCH(QString, entry);
        QFETCH(QString, program);
        WindowRig rig;
        MainWindow& w = *rig.window;
        QAction* action = entry == "calendar" ? w.calendarAction : w.notebookAction;
        action->trigger();
        QCOMPARE(rig.launcher.started.size(), 1);
        QCOMPARE(rig.launcher.started[0].program, rig.folder.filePath(program));
        QVERIFY(rig.launcher.started[0].arguments.isEmpty());
        QVERIFY(rig.dialogs.messages.isEmpty());
    }

    // A program that will not start is named in a message; the lesson plays on.
    void missingProgram()
    {
        WindowRig rig(CaptureOutput::RealTime);
        MainWindow& w = *rig.window;
        play(rig, wav(), false);
        const QString dayboard = rig.folder.filePath("app/Dayboard");
        rig.launcher.failing << dayboard;
        w.calendarAction->trigger();
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].title, QString("提示窗口"));
        QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
        QVERIFY2(rig.dialogs.messages[0].text.contains(dayboard), qPrintable(rig.dialogs.messages[0].text));
        QVERIFY(w.isEnabled());
        const qint64 before = w.waveDevice->Position();
        QTRY_VERIFY(w.waveDevice->Position() > before);
        QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
        QCOMPARE(rig.focus(), w.repeatButton);
    }

    // The real launcher tells a missing program from one that cannot run.
    void processLauncherReasons()
    {
        ProcessLauncher launcher;
        QString error;
        QVERIFY(!launcher.start(m_media.filePath("nothing-here"), {}, &error));
        QCOMPARE(error, QString("找不到程序"));
        QVERIFY(!launcher.start(wav(), {}, &error)); // not executable
        QCOMPARE(error, QString("不是可以运行的程序"));
        QVERIFY(launcher.start("/bin/true", {}, &error));
    }
};

QTEST_MAIN(TestInfoWindows)
#include "tst_infowindows.moc"
