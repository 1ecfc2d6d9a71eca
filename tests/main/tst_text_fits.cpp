/*
 * Checks that every window's texts are shown whole under the fonts and scale this run started
 * with, that dimmed button pictures are as large as lit ones, and that the file dialog's list is
 * in Chinese. Each row of the main check pairs a Prepare, which fills the program folder before
 * the rig's main window starts, with an Open, which builds the window to check over that main
 * window. everyTextShownWhole builds the rig, opens and shows the window, lets it lay out, and
 * hands it to TextFit, whose faults fail the row. Windows other than the main window are then
 * closed and, unless they delete themselves on close, deleted.
 */
#include "TextFit.h"
#include "WindowRig.h"

#include "AboutWindow.h"
#include "ChineseFileColumns.h"
#include "ChineseUi.h"
#include "DatedRemindersWindow.h"
#include "DayboardWindow.h"
#include "ExamDateWindow.h"
#include "GbLineFile.h"
#include "HelpWindow.h"
#include "ListFile.h"
#include "ListManager.h"
#include "NoteWindow.h"
#include "QtDialogs.h"
#include "ReminderDates.h"
#include "RepeatSettingsWindow.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <functional>

// Every window of the programs with its longest texts, under the fonts and the
// scale this run was started with (ctest runs it with the CJK fonts of
// either font package, both, and at 100 % and 200 %): each text is shown
// whole and none runs into another.
class TestTextFits : public QObject {
    Q_OBJECT

    // What the program folder holds before the main window starts, and the
    // window to check, opened over the main window.
    using Prepare = std::function<void(const QString& folder)>;
    using Open = std::function<QWidget*(WindowRig&)>;

    // A long lesson path, the way learners keep their recordings.
    static QString longPath(const QString& folder)
    {
        // Nested Chinese folder names and a file name mixing Latin and Chinese, so both scripts'
        // widths are tested at once.
        return folder + QStringLiteral("/英语学习/新概念英语第二册/Lesson 01 A private conversation 私人谈话.mp3");
    }

    // QVERIFY2 returns only from this helper, so the calling lambda goes on after a failed write,
    // but the failure is still recorded against the row.
    static void writeLines(const QString& path, const QStringList& lines)
    {
        QString error;
        QVERIFY2(GbLineFile::writeGbLines(path, lines, &error), qPrintable(error));
    }

private slots:
    // The Chinese interface is set up on the application before any window is built, so every
    // window below takes its fonts and texts from it.
    void initTestCase()
    {
        setUpChineseUi(*qApp);
        // The run's font set really is the one it is named after.
        const QString set = qEnvironmentVariable("VOREL_FONT_SET");
        const QStringList families = QFontDatabase::families();
        const bool wqy = families.contains("WenQuanYi Micro Hei");
        const bool noto = families.contains("Noto Serif CJK SC");
        // With VOREL_FONT_SET unset or holding another value, none of the branches run and the
        // families go unchecked.
        if (set == "wqy")
            QVERIFY2(wqy && !noto, qPrintable(families.join(", ")));
        else if (set == "noto")
            QVERIFY2(noto && !wqy, qPrintable(families.join(", ")));
        else if (set == "both")
            QVERIFY2(noto && wqy, qPrintable(families.join(", ")));
        // The scale is printed so a failing log shows whether the 100 % or the 200 % run failed.
        qInfo("fonts: %s, scale %.2f", qPrintable(set), qApp->devicePixelRatio());
    }

    void everyTextShownWhole_data()
    {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<Open>("open");
        const Prepare nothing = [](const QString&) {};
        // Three lines into exam.ini; the date lies years ahead, which is what the row names a long
        // countdown.
        const Prepare longCountdown = [](const QString& folder) {
            writeLines(QDir(folder).filePath("exam.ini"), {"1", "雅思口语考", "2029/12/12"});
        };
        QTest::newRow("main window, idle") << nothing << Open([](WindowRig& rig) -> QWidget* { return rig.window.get(); });
        QTest::newRow("main window, a long path, a long countdown, slower") << longCountdown << Open([](WindowRig& rig) -> QWidget* {
            rig.window->showFile(longPath(rig.folder.path()));
            // Five presses of the slower key, so the speed shown is the one furthest from the
            // default this row reaches.
            for (int i = 0; i < 5; ++i)
                rig.key(Qt::Key_BracketLeft);
            // The widest position and length the row sets, so the time labels must hold seven
            // characters of digits.
            rig.window->setPositionText("185:07.3");
            rig.window->setLengthText("185:07.3");
            return rig.window.get();
        });
        QTest::newRow("help") << nothing << Open([](WindowRig& rig) -> QWidget* { return new HelpWindow(*rig.window); });
        QTest::newRow("about") << nothing << Open([](WindowRig& rig) -> QWidget* { return new AboutWindow(*rig.window); });
        QTest::newRow("exam date") << longCountdown << Open([](WindowRig& rig) -> QWidget* {
            return new ExamDateWindow(rig.folder.path(), rig.dialogs, rig.clock, rig.window.get());
        });
        QTest::newRow("special dates") << nothing << Open([](WindowRig& rig) -> QWidget* {
            writeLines(SpecialFilePath(rig.folder.path()),
                       {ReminderLine(QDate(2027, 12, 12), "雅思口语考试，带好准考证和身份证"),
                        ReminderLine(QDate(2027, 1, 2), "妈妈的生日")});
            return new DatedRemindersWindow(rig.folder.path(), rig.dialogs, rig.clock, rig.window.get());
        });
        QTest::newRow("list manager, a long list path") << nothing << Open([](WindowRig& rig) -> QWidget* {
            const QString list = rig.folder.filePath("英语学习/新概念英语第二册的全部课文和练习的录音/第一单元.lst");
            QDir().mkpath(QFileInfo(list).path());
            writeLines(list, {longPath(rig.folder.path()), rig.folder.filePath("2.mp3")});
            auto* manager = new ListManager(rig.folder.path(), rig.dialogs, rig.window.get());
            // The answer is queued before OpenList, so the rig's dialog gives back this list path
            // instead of asking.
            rig.dialogs.openAnswers << list;
            manager->OpenList();
            return manager;
        });
        QTest::newRow("repeat settings") << nothing << Open([](WindowRig& rig) -> QWidget* {
            // The window is found among the visible top-level widgets; when none is found, nullptr
            // makes the row fail at QVERIFY.
            rig.window->repeatSettingsAction->trigger();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* w = qobject_cast<RepeatSettingsWindow*>(top); w && w->isVisible())
                    return w;
            return nullptr;
        });
        // The link handler does nothing, so no link can leave the test.
        QTest::newRow("dayboard") << nothing << Open([](WindowRig& rig) -> QWidget* { return new Dayboard::DayboardWindow(rig.clock, [](const QUrl&) {}); });
        const Prepare note = [](const QString& folder) {
            writeLines(QDir(folder).filePath("note.txt"), {"今天学了第一课：A private conversation。", "生词：theatre, angry, attention"});
        };
        QTest::newRow("note") << note << Open([](WindowRig& rig) -> QWidget* {
            return new NoteWindow(rig.folder.filePath("note.txt"), rig.dialogs);
        });
    }

    void everyTextShownWhole()
    {
        QFETCH(Prepare, prepare);
        QFETCH(Open, open);
        WindowRig rig(CaptureOutput::AsFastAsFed, {}, prepare);
        QWidget* window = open(rig);
        QVERIFY(window);
        window->show();
        // Waiting for exposure and then draining events lets layouts and font metrics settle
        // before TextFit measures anything.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        const TextFit fit = TextFit::of(*window);
        // A window with no texts found would otherwise pass with no faults.
        QVERIFY2(!fit.texts.isEmpty(), "no text was found to check");
        QVERIFY2(fit.faults.isEmpty(), qPrintable(fit.faults.join("\n")));
        if (window != rig.window.get())
            window->close();
        // A window with WA_DeleteOnClose was already set to be deleted by close; deleting nullptr
        // here does nothing, so only the other windows are freed, and the main window stays with
        // the rig.
        delete (window != rig.window.get() && !window->testAttribute(Qt::WA_DeleteOnClose) ? window : nullptr);
    }

    // A disabled button's dimmed picture is as large as the enabled one, in
    // the screen's pixels: at 200 % a picture drawn for 100 % fills only the
    // button's top-left quarter.
    void disabledPicturesFillTheirButtons()
    {
        WindowRig rig;
        // Where a button's picture lies: its bright pixels, within the
        // picture's square (the pictures are drawn on black; the dimmed one
        // is 30 % as bright).
        auto pictureArea = [](QPushButton* button, int brightness) {
            // The grab is taken at the screen's device pixel ratio, so icon sizes are multiplied
            // by it to match the image's pixels.
            const QImage image = button->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QSize icon = button->iconSize() * ratio;
            // Two pixels in from the square's edge, clear of the button's face.
            const int in = int(2 * ratio);
            // The icon's square is taken as centred in the button, then shrunk by two logical
            // pixels on each side.
            const QRect square = QRect(QPoint((image.width() - icon.width()) / 2, (image.height() - icon.height()) / 2), icon)
                                     .adjusted(in, in, -in, -in);
            QRect area;
            for (int y = square.top(); y <= square.bottom(); ++y)
                for (int x = square.left(); x <= square.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The brightest channel decides; a pixel at 100 lit is 30 dimmed, still above
                    // the dimmed threshold of 25, while the lit threshold of 90 keeps dim edges
                    // out.
                    if (std::max({c.red(), c.green(), c.blue()}) > brightness)
                        area |= QRect(x, y, 1, 1);
                }
            return area;
        };
        // These four buttons are disabled in a fresh window, so the first grab shows the dimmed
        // picture.
        for (PlayerButton which : {PlayerButton::Stop, PlayerButton::Pause, PlayerButton::Forward, PlayerButton::Continue}) {
            QPushButton* button = rig.window->button(which);
            QVERIFY(!button->isEnabled());
            const QRect dim = pictureArea(button, 25);
            button->setEnabled(true);
            const QRect lit = pictureArea(button, 90);
            // The button is disabled again so the window is left as the test found it.
            button->setEnabled(false);
            QVERIFY(!lit.isEmpty());
            // At scale 2 the edges may differ by 3 pixels, at scale 1 by 2.
            const int slack = int(qApp->devicePixelRatio()) + 1;
            QVERIFY2(qAbs(dim.left() - lit.left()) <= slack && qAbs(dim.right() - lit.right()) <= slack
                         && qAbs(dim.top() - lit.top()) <= slack && qAbs(dim.bottom() - lit.bottom()) <= slack,
                     qPrintable(QString("%1: dimmed from %2,%3 to %4,%5, lit from %6,%7 to %8,%9")
                                    .arg(button->toolTip()).arg(dim.left()).arg(dim.top()).arg(dim.right()).arg(dim.bottom())
                                    .arg(lit.left()).arg(lit.top()).arg(lit.right()).arg(lit.bottom())));
        }
    }

    // The file dialog's list in Chinese: a folder's type, an unknown type,
    // sizes and dates.
    void fileDialogListsInChinese()
    {
        QTemporaryDir folder;
        QDir(folder.path()).mkdir("课文");
        auto write = [&](const QString& name, qsizetype bytes) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(bytes, 'x'));
        };
        // 1500 bytes is 1.46 KB in units of 1024, shown rounded as 1.5 KB.
        write("第一课.mp3", 1500);
        // An extension no type is known for, and a size below one KB, shown in bytes.
        write("说明.xyz", 95);
        WindowRig rig;
        QtDialogs dialogs;
        dialogs.setParentWidget(rig.window.get());
        QMap<QString, QStringList> rows; // file name -> size, type, date as shown
        // openFileName blocks in the dialog's own event loop, so this zero-time shot runs once
        // that loop is spinning and the dialog is visible.
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible())
                    dialog = d;
            if (!dialog)
                return;
            auto* view = dialog->findChild<QTreeView*>("treeView");
            // The folder model fills in the background; this waits up to 100 times 20 ms, two
            // seconds, for the three rows.
            for (int i = 0; view && i < 100 && view->model()->rowCount(view->rootIndex()) < 3; ++i)
                QTest::qWait(20);
            for (int row = 0; view && row < view->model()->rowCount(view->rootIndex()); ++row) {
                auto text = [&](int column) { return view->model()->index(row, column, view->rootIndex()).data().toString(); };
                // Columns 1, 2 and 3 are kept as size, type and date, so at(0) below is the size
                // and at(1) the type.
                rows[text(0)] = {text(1), text(2), text(3)};
            }
            // Rejecting the dialog lets openFileName return to the test.
            dialog->reject();
        });
        dialogs.openFileName(folder.path(), "所有文件(*.*)|*.*");
        // When no dialog was found the map stays empty and this comparison fails.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows["课文"].at(1), QString("文件夹"));
        QCOMPARE(rows["第一课.mp3"].at(0), QString("1.5 KB"));
        QCOMPARE(rows["说明.xyz"].at(0), QString("95 字节"));
        QVERIFY2(!rows["说明.xyz"].at(1).contains("File"), qPrintable(rows["说明.xyz"].at(1)));
        // Year, month and day joined by slashes, then hours and minutes.
        const QRegularExpression date("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$");
        for (const QStringList& shown : rows)
            QVERIFY2(date.match(shown.at(2)).hasMatch(), qPrintable(shown.at(2)));
        // 5 MB and 300 KB is 5.29 MB in units of 1024, rounded to one decimal.
        QCOMPARE(ChineseFileColumns::sizeText(5 * 1024 * 1024 + 300 * 1024), QString("5.3 MB"));
    }
};

// QTEST_MAIN builds the QApplication that setUpChineseUi and the windows need, then runs the slots
// in order.
QTEST_MAIN(TestTextFits)
#include "tst_text_fits.moc"
