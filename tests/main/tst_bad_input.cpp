#include "CaptureOutput.h"
#include "DatedRemindersWindow.h"
#include "Engine.h"
#include "ExamDateWindow.h"
#include "FFmpegOpen.h"
#include "FileBytes.h"
#include "Fixtures.h"
#include "GbLineFile.h"
#include "ListManager.h"
#include "MainWindow.h"
#include "Pictures.h"
#include "RecentLessons.h"
#include "RepeatSettingsWindow.h"
#include "ReminderDates.h"
#include "SeamFakes.h"
#include "StreamPlayer.h"
#include "StudySettings.h"
#include "WaveDevice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStringEncoder>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sys/inotify.h>
#include <cstdio>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <functional>
#include <memory>
#include <optional>

namespace {

// The names of the files opened in one folder while it lives, seen through
// inotify: what the program read there, whoever opened it (FFmpeg included).
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch() { close(m_fd); }
    QSet<QString> opened()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0)
                    m_opened.insert(QFile::decodeName(event->name));
                p += sizeof(inotify_event) + event->len;
            }
        return m_opened;
    }

private:
    int m_fd;
    QSet<QString> m_opened;
};

// The tests run as root, whom file permissions do not stop. While this lives,
// the calling thread (the window's) goes without the two capabilities that
// let root past them, so that a file with no permissions is unreadable to it
// as to any learner.
class WithoutRootOverride {
public:
    WithoutRootOverride()
    {
        capget(&m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        capset(&m_header, reduced);
    }
    ~WithoutRootOverride() { capset(&m_header, m_saved); }

private:
    static int capget(__user_cap_header_struct* h, __user_cap_data_struct* d) { return int(syscall(SYS_capget, h, d)); }
    static int capset(__user_cap_header_struct* h, __user_cap_data_struct* d) { return int(syscall(SYS_capset, h, d)); }
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
};

// Peak memory of this process since the last reset, in kB.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
qint64 memoryKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}


bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray gb18030(const QStringList& lines)
{
    return QStringEncoder("GB18030")(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Bytes that are nothing in particular, zero bytes among them, from a fixed seed.
QByteArray noise(int size)
{
    QByteArray out;
    quint32 state = 7;
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        out.append(char(i % 97 == 0 ? 0 : state >> 24));
    }
    return out;
}

// How a settings or list file is broken.
enum class Damage { Unreadable, Folder, NamedPipe, Huge, Binary, Utf8, Utf8Bom, Utf16Le, Utf16Be };

} // namespace

Q_DECLARE_METATYPE(Damage)

// The learner's files at their worst, through the real main window with
// scripted dialogs and capture outputs: each ends in a Chinese message or
// the quiet default, nothing the learner made is lost, and nothing beyond
// the file named is read.
class TestBadInput : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    QString media(const QString& name) const { return m_media.filePath(name); }

    // A program folder of its own, prepared before the window starts.
    struct Program {
        QTemporaryDir folder;
        ScriptedDialogs dialogs;
        FixedClock clock;
        RecordedLauncher launcher;
        std::unique_ptr<MainWindow> window;

        QString file(const QString& name) const { return folder.filePath(name); }
        MainWindow& start(CaptureOutput::Pace pace = CaptureOutput::AsFastAsFed)
        {
            initPictures();
            window = std::make_unique<MainWindow>(ProgramFolders{folder.path(), folder.path()}, dialogs, clock, launcher, [pace] {
                return std::make_unique<CaptureOutput>(pace, std::make_shared<CaptureRecording>());
            });
            window->show();
            return *window;
        }
        QStringList texts() const
        {
            QStringList out;
            for (const auto& m : dialogs.messages)
                out << m.text;
            return out;
        }
    };

    template <typename T> static T* shownWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
                return found;
        return nullptr;
    }

    // Breaks `path` in the given way; its intended content is `lines`. An
    // unreadable file stays so while the returned guard lives.
    static std::unique_ptr<WithoutRootOverride> spoil(const QString& path, Damage how, const QStringList& lines)
    {
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        switch (how) {
        case Damage::Unreadable:
            writeBytes(path, gb18030(lines));
            QFile::setPermissions(path, {});
            return std::make_unique<WithoutRootOverride>();
        case Damage::Folder:
            QDir().mkpath(path);
            break;
        case Damage::NamedPipe:
            mkfifo(QFile::encodeName(path).constData(), 0644);
            break;
        case Damage::Huge: {
            // 100 MB that begins as the right content: made sparse, in a moment.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(gb18030(lines));
            file.resize(100 * 1024 * 1024);
            break;
        }
        case Damage::Binary:
            writeBytes(path, noise(4096));
            break;
        case Damage::Utf8:
            writeBytes(path, text.toUtf8());
            break;
        case Damage::Utf8Bom:
            writeBytes(path, "\xEF\xBB\xBF" + text.toUtf8());
            break;
        case Damage::Utf16Le:
            writeBytes(path, QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text));
            break;
        case Damage::Utf16Be:
            writeBytes(path, QStringEncoder(QStringConverter::Utf16BE)(text));
            break;
        }
        return nullptr;
    }

    // What is on disk at `path`, to show that it was left alone.
    static QByteArray stateOf(const QString& path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            return "folder";
        if (!info.isFile())
            return info.exists() ? "pipe" : "missing";
        if (info.size() > GbLineFile::kMaxFileBytes)
            return "size " + QByteArray::number(info.size());
        return fileBytes(path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Fixtures::writeWav(media("good.wav"), 44100, 2, Fixtures::counting(44100 * 2)));
        QVERIFY(Fixtures::writeWav(media("decoy.wav"), 44100, 2, Fixtures::counting(44100)));
        QVERIFY(Fixtures::writeWav(media("three.wav"), 44100, 2, Fixtures::counting(44100 * 3)));
        QVERIFY(QDir(m_media.path()).mkpath("英语课文"));
        QVERIFY(QFile::copy(media("good.wav"), media("英语课文/第一课.wav")));
        QVERIFY(Fixtures::encode(media("good.wav"), media("good.mp3"), {"-b:a", "128k"}));
    }

    // ---- Recordings -------------------------------------------------------------

    void recordings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::function<void(const QString&)>>("make");
        QTest::addColumn<QString>("reason"); // "plays": it plays, and nothing is said
        auto cut = [this](const char* source) {
            return [this, source](const QString& path) {
                const QByteArray whole = fileBytes(media(source));
                writeBytes(path, whole.left(whole.size() / 3));
            };
        };
        QTest::newRow("missing") << "missing.wav" << std::function<void(const QString&)>() << "文件不存在";
        QTest::newRow("empty") << "empty.mp3" << std::function([](const QString& p) { writeBytes(p, {}); })
                               << "文件是空的";
        QTest::newRow("cut short, wav") << "cut.wav" << std::function(cut("good.wav")) << "plays";
        QTest::newRow("cut short, mp3") << "cut.mp3" << std::function(cut("good.mp3")) << "plays";
        QTest::newRow("header only") << "header.wav" << std::function([this](const QString& p) {
            writeBytes(p, fileBytes(media("good.wav")).left(44));
        }) << "没有可以播放的声音";
        QTest::newRow("not audio") << "notes.mp3" << std::function([](const QString& p) {
            writeBytes(p, QByteArray("Lesson 1\r\nUnit 2\r\n").repeated(100));
        }) << "无法识别";
        QTest::newRow("noise named wav") << "noise.wav" << std::function([](const QString& p) { writeBytes(p, noise(100000)); })
                                         << "";
        QTest::newRow("a folder") << "folder.mp3" << std::function([](const QString& p) { QDir().mkpath(p); })
                                  << "文件夹";
        QTest::newRow("unreadable") << "locked.mp3" << std::function([this](const QString& p) {
            QFile::copy(media("good.mp3"), p);
            QFile::setPermissions(p, {});
        }) << "没有权限";
        QTest::newRow("a named pipe") << "pipe.mp3"
                                      << std::function([](const QString& p) { mkfifo(QFile::encodeName(p).constData(), 0644); })
                                      << "不是普通文件";
    }
    void recordings()
    {
        QFETCH(QString, name);
        QFETCH(std::function<void(const QString&)>, make);
        QFETCH(QString, reason);
        const QString path = media("bad/" + name);
        QDir().mkpath(media("bad"));
        if (make)
            make(path);
        Program p;
        MainWindow& w = p.start();
        p.dialogs.openAnswers << path;
        {
            std::optional<WithoutRootOverride> asLearner;
            if (name.startsWith("locked"))
                asLearner.emplace();
            w.OpenVoiceFile();
        }
        if (reason == "plays") {
            // What is there plays as a shorter recording.
            QCOMPARE(p.texts(), QStringList());
            QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
            // The mp3's length is the container's guess until the file has been indexed.
            auto length = [&] { return w.engine().playerKind() == Engine::PlayerKind::Wave ? w.waveDevice->Length() : w.streamPlayer->length(); };
            QTRY_VERIFY2(length() > 500 && length() < 800, qPrintable(QString::number(length())));
            return;
        }
        QCOMPARE(p.dialogs.messages.size(), 1);
        const auto& told = p.dialogs.messages[0];
        QCOMPARE(told.title, QString("提示窗口"));
        QCOMPARE(told.icon, Dialogs::Icon::Error);
        QVERIFY2(told.text.startsWith("无法播放文件 " + path + "\n"), qPrintable(told.text));
        QVERIFY2(told.text.contains(reason), qPrintable(told.text));
        QCOMPARE(w.statusLabel->text(), QString("停止播放"));
        QCOMPARE(w.fileLabel->text(), path);
    }

    // The recording changes under the player: deleted, replaced by another,
    // overwritten in place, or its folder (a USB stick) gone. Playing goes on
    // from what was opened; the repeat loop, which opens the file again for
    // each pass of a wav, and a new start meet the change.
    void changedWhilePlaying_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason"); // empty: the new recording plays
        for (const char* source : {"good.wav", "good.mp3"}) {
            QTest::addRow("%s, deleted", source) << source << "deleted" << "文件不存在";
            QTest::addRow("%s, replaced", source) << source << "replaced" << "";
            QTest::addRow("%s, overwritten", source) << source << "overwritten" << "无法识别";
            QTest::addRow("%s, folder gone", source) << source << "folder gone" << "文件不存在";
        }
    }
    void changedWhilePlaying()
    {
        QFETCH(QString, source);
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QTemporaryDir stick;
        const QString path = stick.filePath("lesson." + QFileInfo(source).suffix());
        QVERIFY(QFile::copy(media(source), path));
        Program p;
        MainWindow& w = p.start(CaptureOutput::RealTime);
        p.dialogs.openAnswers << path;
        w.OpenVoiceFile();
        const bool wave = w.engine().playerKind() == Engine::PlayerKind::Wave;
        auto position = [&] { return wave ? w.waveDevice->Position() : w.streamPlayer->position(); };
        QTRY_VERIFY(position() > 300);
        if (change == "deleted") {
            QVERIFY(QFile::remove(path));
        } else if (change == "replaced") {
            QVERIFY(QFile::copy(media("three.wav"), stick.filePath("new")));
            QVERIFY(::rename(QFile::encodeName(stick.filePath("new")).constData(), QFile::encodeName(path).constData()) == 0);
        } else if (change == "overwritten") {
            QVERIFY(writeBytes(path, noise(5000)));
        } else {
            QVERIFY(stick.remove());
        }

        // A stretch repeated: the wave loop opens the file for each pass and
        // meets the change at once; the streaming loop plays on from what it holds.
        w.press(PlayerButton::Repeat);
        QTest::qWait(1500);
        if (reason.isEmpty() || !wave) {
            QCOMPARE(p.texts(), QStringList());
            QCOMPARE(w.statusLabel->text(), QString("正在复读..."));
            w.press(PlayerButton::Play); // and from the start again: this opens the file as it is now
        }
        QTRY_COMPARE(w.statusLabel->text(), reason.isEmpty() ? QString("正在播放...") : QString("停止播放"));
        if (reason.isEmpty()) {
            QCOMPARE(w.lengthLabel->text(), QString("00:03.0"));
            QCOMPARE(p.texts(), QStringList());
        } else {
            // Said once, naming the file and why.
            QCOMPARE(p.dialogs.messages.size(), 1);
            QVERIFY2(p.texts()[0].startsWith("无法播放文件 " + path + "\n") && p.texts()[0].contains(reason),
                     qPrintable(p.texts()[0]));
            QCOMPARE(w.fileLabel->text(), path);
        }
    }

    // ---- Settings and list files ----------------------------------------------

    // path.ini, exam.ini, special.ini, study.ini and a voice list, each unreadable, a
    // folder, a named pipe, 100 MB, binary, or in UTF-8 or UTF-16 instead of
    // GB18030. A file that cannot be read is reported where the learner asked
    // for it (the windows, playing a list) and is the quiet default at
    // start-up and for the dialog's folder; it is never written over where it
    // holds the learner's own entries. Text in another encoding reads as the
    // learner wrote it.
    void settingsFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("reason"); // empty: the content reads as meant
        const QList<std::pair<const char*, Damage>> kinds{
            {"unreadable", Damage::Unreadable}, {"a folder", Damage::Folder},     {"a named pipe", Damage::NamedPipe},
            {"100 MB", Damage::Huge},           {"binary", Damage::Binary},       {"UTF-8", Damage::Utf8},
            {"UTF-8 with BOM", Damage::Utf8Bom}, {"UTF-16LE with BOM", Damage::Utf16Le}, {"UTF-16BE", Damage::Utf16Be}};
        const QStringList reasons{"没有权限读取该文件", "这是一个文件夹，不是文件", "这不是普通文件",
                                  "文件太大 (超过 1024 KB)，不是本程序的文件", "这不是文本文件"};
        for (const char* file : {"path.ini", "exam.ini", "special.ini", "study.ini", "recent.ini", "lesson.lst"})
            for (qsizetype i = 0; i < kinds.size(); ++i)
                QTest::addRow("%s, %s", file, kinds[i].first) << file << kinds[i].second << reasons.value(i);
    }
    void settingsFiles()
    {
        QFETCH(QString, file);
        QFETCH(Damage, damage);
        QFETCH(QString, reason);
        const bool refused = !reason.isEmpty();
        Program p;
        const QDate today = p.clock.today();
        const QString path = file.endsWith(".lst") ? media("lists/" + file) : p.file(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QStringList lines;
        if (file == "path.ini")
            lines = {media("英语课文") + "/"};
        else if (file == "exam.ini")
            lines = {"1", "雅思口语", "2026/12/31"};
        else if (file == "special.ini")
            lines = {ReminderLine(today, "生日快乐，记得复习"), ReminderLine(QDate(2027, 1, 1), "新年快乐")};
        else if (file == "study.ini")
            lines = {"speed=0.80", "复习=第一课"};
        else if (file == "recent.ini")
            lines = {media("英语课文/第一课.wav") + "\t\t1200\t1\t900"};
        else
            lines = {media("英语课文/第一课.wav")};
        auto asLearner = spoil(path, damage, lines);
        const QByteArray before = damage == Damage::Unreadable ? gb18030(lines) : stateOf(path);
        resetPeakMemory();
        const qint64 startKb = memoryKb("VmRSS:");

        MainWindow& w = p.start();
        if (file == "path.ini") {
            p.dialogs.openAnswers << media("good.wav");
            w.OpenVoiceFile();
            QCOMPARE(p.dialogs.openedIn, QStringList{refused ? QString() : lines[0]});
            QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
            // The chosen folder replaces whatever was there, unless the file
            // cannot be replaced. Qt asks access() whether an unreadable file
            // may be replaced, which says yes to root without the override,
            // no to a learner: either is sound here.
            if (damage == Damage::Folder || (damage == Damage::Unreadable && !p.texts().isEmpty())) {
                QCOMPARE(p.dialogs.messages.size(), 1);
                QVERIFY2(p.texts()[0].startsWith("无法记住文件夹 (path.ini): "), qPrintable(p.texts()[0]));
                asLearner.reset();
                QCOMPARE(stateOf(path), before);
            } else {
                QCOMPARE(p.texts(), QStringList());
                asLearner.reset();
                QCOMPARE(GbLineFile::readGbLines(path).lines, QStringList{m_media.path() + "/"});
            }
        } else if (file == "exam.ini") {
            QCOMPARE(w.countdownLabel->isVisible(), !refused);
            if (!refused)
                QCOMPARE(w.countdownLabel->text(), QString("离雅思口语考试还有19天！"));
            QCOMPARE(p.texts(), QStringList());
            w.examDateAction->trigger();
            QPointer<ExamDateWindow> exam = shownWindow<ExamDateWindow>();
            QVERIFY(exam);
            QCOMPARE(p.texts(), refused ? QStringList{QString("无法读取 %1: %2").arg(path, reason)} : QStringList());
            QCOMPARE(exam->examNameEdit->text(), refused ? QString("雅斯") : QString("雅思口语"));
            exam->exitButton->click();
        } else if (file == "special.ini") {
            QCOMPARE(p.texts(), refused ? QStringList() : QStringList{"生日快乐，记得复习"});
            p.dialogs.messages.clear();
            w.specialDatesAction->trigger();
            QPointer<DatedRemindersWindow> special = shownWindow<DatedRemindersWindow>();
            QVERIFY(special);
            QCOMPARE(p.texts(), refused ? QStringList{QString("无法读取 %1: %2").arg(path, reason)} : QStringList());
            QCOMPARE(special->reminderList->count(), refused ? 0 : 2);
            special->reminderEdit->setText("复习第三课");
            special->addButton->click();
            if (refused) {
                QCOMPARE(p.dialogs.messages.size(), 2);
                QVERIFY(p.texts()[1].contains("为免覆盖"));
            } else {
                // Written back whole, in GB18030.
                QCOMPARE(p.texts(), QStringList());
                QCOMPARE(fileBytes(path), gb18030(lines << ReminderLine(today, "复习第三课")));
            }
            special->close();
        } else if (file == "study.ini") {
            // Normal speed where it cannot be read, and a faster one is not
            // saved over it: said at the first press, not at every one.
            QCOMPARE(w.engine().speed(), refused ? 100 : 80);
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(w.windowHandle(), Qt::Key_BracketRight);
            QTest::keyClick(w.windowHandle(), Qt::Key_BracketRight);
            QCOMPARE(w.engine().speed(), refused ? 110 : 90);
            if (refused) {
                QCOMPARE(p.texts(), QStringList{QString("无法保存播放速度到 study.ini：%1，为免覆盖其中的设置，不写入").arg(reason)});
            } else {
                QCOMPARE(p.texts(), QStringList());
                QCOMPARE(fileBytes(path), gb18030({"speed=0.90", "复习=第一课"}));
            }
        } else if (file == "recent.ini") {
            // Not shown where it cannot be read, and not written over by the
            // lesson played then: nothing it held is lost.
            QCOMPARE(w.resumeLessonAction->isEnabled(), !refused);
            QCOMPARE(w.recentMenu->actions().size(), refused ? 0 : 1);
            if (!refused)
                QCOMPARE(w.recentMenu->actions()[0]->text(), QString("第一课.wav"));
            p.dialogs.openAnswers << media("good.wav");
            w.OpenVoiceFile();
            QTest::qWait(50);
            w.stopButton->click();
            QCOMPARE(p.texts(), QStringList());
            if (!refused)
                QCOMPARE(RecentLessons::read(path).lessons.size(), 2);
        } else {
            p.dialogs.openAnswers << path;
            w.playListAction->trigger();
            QCOMPARE(p.texts(), refused ? QStringList{QString("无法播放列表文件 %1\n%2").arg(path, reason)} : QStringList());
            QCOMPARE(w.fileLabel->text(), refused ? QString("语音文件名") : lines[0]);
            QCOMPARE(w.statusLabel->text(), refused ? QString("等待播放") : QString("正在播放..."));
            p.dialogs.messages.clear();
            w.makeListAction->trigger();
            ListManager* manager = w.listManager();
            p.dialogs.openAnswers << path;
            manager->OpenList();
            QCOMPARE(p.texts(), refused ? QStringList{QString("无法打开列表文件 %1\n%2").arg(path, reason)} : QStringList());
            QCOMPARE(manager->entries(), refused ? QStringList() : lines);
            manager->CloseManager();
        }
        if (refused && file != "path.ini") {
            asLearner.reset();
            QCOMPARE(stateOf(path), before);
        }
        // Reading never held more than a sliver of a huge file.
        const qint64 grownKb = memoryKb("VmHWM:") - startKb;
        QVERIFY2(grownKb < 40 * 1024, qPrintable(QString("%1 kB").arg(grownKb)));
        asLearner.reset();
        QFile::remove(path);
        QDir().rmdir(path);
    }

    // study.ini as found: the speed it holds, or normal speed where it holds
    // none that reads; after a press of ], what is on disk. Lines of other
    // keys and lines that are no setting stay byte for byte; a file that
    // does not read whole is left as it was.
    void studySettings_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<int>("speed");
        QTest::addColumn<QByteArray>("after"); // null: left as it was, and the learner is told
        const QByteArray faster = "speed=1.05\r\n";
        QTest::newRow("missing") << QByteArray() << 100 << faster;
        QTest::newRow("empty") << QByteArray("") << 100 << faster;
        QTest::newRow("speed=abc") << QByteArray("speed=abc\r\n") << 100 << faster;
        QTest::newRow("speed=0.3") << QByteArray("speed=0.3\r\n") << 100 << faster;
        QTest::newRow("speed=2") << QByteArray("speed=2\r\n") << 100 << faster;
        QTest::newRow("speed=nan") << QByteArray("speed=nan\r\n") << 100 << faster;
        QTest::newRow("speed=0.82, between steps") << QByteArray("speed=0.82\r\n") << 80 << QByteArray("speed=0.85\r\n");
        QTest::newRow("speed=1.5, the fastest") << QByteArray("speed=1.5\r\n") << 150 << QByteArray("speed=1.5\r\n");
        const QStringList others{"; 学习设置", "volume=7", "不是设置的一行", "", "lesson=D:\\英语\\淺談.mp3"};
        QTest::newRow("other keys kept") << gb18030(QStringList(others) << " speed = 0.70 ") << 70
                                         << gb18030(QStringList(others) << "speed=0.75");
        QTest::newRow("speed among other keys") << gb18030(QStringList{"volume=7", "speed=0.60", "lesson=1"}) << 60
                                                << gb18030({"volume=7", "speed=0.65", "lesson=1"});
        // Bytes that are text in no encoding the reader knows, alone and around a speed.
        QTest::newRow("garbage") << QByteArray("\x80\xff\x81\x30\xfe\r\n\xff\xff") << 100 << QByteArray();
        QTest::newRow("a speed among garbage") << QByteArray("\x80\xff\x81\x30\xfe\r\nspeed=0.80\r\n\xff\xff") << 80
                                               << QByteArray();
        // Text in another encoding that GB18030 would not keep: a NUL read
        // from UTF-16, and UTF-8 whose GB18030 bytes would read as other UTF-8.
        QTest::newRow("UTF-16 holding a NUL")
            << QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(
                   QStringLiteral("speed=0.70\r\nx=a") + QChar(0) + "b\r\n"))
            << 70 << QByteArray();
        QTest::newRow("UTF-8 that GB18030 would change") << QStringLiteral("speed=0.70\r\nlesson=浣犲ソ涓栫晫\r\n").toUtf8() << 70
                                                         << QByteArray();
    }
    void studySettings()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, speed);
        QFETCH(QByteArray, after);
        Program p;
        const QString path = p.file("study.ini");
        if (!content.isNull())
            QVERIFY(writeBytes(path, content));
        MainWindow& w = p.start();
        QCOMPARE(w.engine().speed(), speed);
        QCOMPARE(w.speedLabel->isVisibleTo(&w), speed != 100);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.windowHandle(), Qt::Key_BracketRight);
        QCOMPARE(w.engine().speed(), std::min(speed + 5, 150));
        if (after.isNull()) {
            QCOMPARE(fileBytes(path), content);
            QCOMPARE(p.texts().size(), 1);
            QVERIFY2(p.texts()[0].startsWith("无法保存播放速度到 study.ini：文件中有") && p.texts()[0].endsWith("，为免覆盖其中的设置，不写入"),
                     qPrintable(p.texts()[0]));
        } else {
            QCOMPARE(fileBytes(path), after);
            QCOMPARE(p.texts(), QStringList());
        }
    }

    // The repeat choices in study.ini as found: a value that is not one the
    // settings window offers is its default (the loop as it always was); a
    // confirm of "复读设置" then writes the four keys, keeping every other
    // line, or, where the file does not read whole, leaves it as it was and
    // says so while the player still takes the choices for this run.
    void repeatChoicesAsFound_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("writable");
        QTest::newRow("missing") << QByteArray() << 0 << 0 << false << true;
        QTest::newRow("in range") << QByteArray("pause=2.5\r\npasses=20\r\nmarks_in_pauses=1\r\n") << 2500 << 20 << true << true;
        QTest::newRow("spaces, other keys") << gb18030({"; 复读", " pause = 0.5 ", "passes= 1", "lesson=D:\\英语\\淺談.mp3"}) << 500
                                            << 1 << false << true;
        QTest::newRow("too long, too many") << QByteArray("pause=5.5\r\npasses=21\r\nmarks_in_pauses=2\r\n") << 0 << 0 << false
                                            << true;
        QTest::newRow("negative") << QByteArray("pause=-1\r\npasses=-3\r\n") << 0 << 0 << false << true;
        QTest::newRow("between steps") << QByteArray("pause=1.25\r\npasses=2.5\r\n") << 0 << 0 << false << true;
        QTest::newRow("not numbers") << QByteArray("pause=abc\r\npasses=nan\r\nmarks_in_pauses=yes\r\n") << 0 << 0 << false
                                     << true;
        QTest::newRow("huge") << QByteArray("pause=1e308\r\npasses=99999999999999999999\r\n") << 0 << 0 << false << true;
        QTest::newRow("garbage around") << QByteArray("\x80\xff\r\npause=1.0\r\npasses=4\r\n\xff") << 1000 << 4 << false
                                        << false;
    }
    void repeatChoicesAsFound()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, pauseMs);
        QFETCH(int, passes);
        QFETCH(bool, marks);
        QFETCH(bool, writable);
        Program p;
        const QString path = p.file("study.ini");
        if (!content.isNull())
            QVERIFY(writeBytes(path, content));
        MainWindow& w = p.start();
        QCOMPARE(w.engine().repeatPauseMs(), pauseMs);
        QCOMPARE(w.engine().repeatPasses(), passes);
        QCOMPARE(w.engine().marksInPauses(), marks);
        w.repeatSettingsAction->trigger();
        QPointer<RepeatSettingsWindow> settings = shownWindow<RepeatSettingsWindow>();
        QVERIFY(settings);
        settings->passesBox->setValue(7);
        settings->okButton->click();
        QTRY_VERIFY(!settings);
        QCOMPARE(w.engine().repeatPasses(), 7);
        const QByteArray after = fileBytes(path);
        if (!writable) {
            QCOMPARE(after, content);
            QCOMPARE(p.texts().size(), 1);
            QVERIFY2(p.texts()[0].startsWith("无法保存复读设置到 study.ini：文件中有"), qPrintable(p.texts()[0]));
            return;
        }
        QCOMPARE(p.texts(), QStringList());
        QVERIFY2(after.contains("\r\npasses=7\r\n"), after.constData());
        const QStringList lines = GbLineFile::readGbLines(path).lines;
        QCOMPARE(StudySettings::repeatChoicesInLines(lines).passes, 7);
        QCOMPARE(StudySettings::repeatChoicesInLines(lines).pauseMs, pauseMs);
        // Lines of other keys stay as they were.
        for (const QByteArray& line : content.split('\n'))
            if (!line.contains('=') || line.startsWith("lesson"))
                QVERIFY2(after.contains(line), line.constData());
    }

    // ---- .ram lists ---------------------------------------------------------------

    // A .ram plays the first local file, file:// or stream address it names.
    // Other schemes, lists in lists and files of other kinds are refused, and
    // nothing else in the folder is opened: the decoy recording there would
    // play if any of them reached it (the working folder is the list's, where
    // FFmpeg would look for a relative name).
    void ramLists_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason"); // "plays": the decoy plays
        QTest::addColumn<QStringList>("alsoOpened");
        QDir(m_media.path()).mkpath("ram");
        Fixtures::writeWav(media("ram/decoy.wav"), 8000, 1, std::vector<qint16>(800, 1000));
        writeBytes(media("ram/other.ram"), "decoy.wav\r\n");
        writeBytes(media("ram/notes.txt"), "decoy.wav\r\nUnit 1\r\n");
        writeBytes(media("ram/lessons.lst"), gb18030({media("ram/decoy.wav")}));
        writeBytes(media("ram/playlist.mp3"), "ffconcat version 1.0\nfile 'decoy.wav'\nfile 'decoy.wav'\n");
        writeBytes(media("ram/stream.mp3"), "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.1,\ndecoy.wav\n#EXT-X-ENDLIST\n");
        const QByteArray data = "data:audio/wav;base64," + fileBytes(media("ram/decoy.wav")).toBase64() + "\r\n";

        QTest::newRow("naming itself") << QByteArray("lesson.ram\r\n") << "列表不能再指向列表" << QStringList();
        QTest::newRow("another .ram") << QByteArray("other.ram\r\n") << "列表不能再指向列表" << QStringList();
        QTest::newRow("concat:") << QByteArray("concat:decoy.wav|decoy.wav\r\n") << "不支持的地址" << QStringList();
        QTest::newRow("subfile:") << QByteArray("subfile,,start,0,end,0,,:decoy.wav\r\n") << "不存在" << QStringList();
        QTest::newRow("pipe:") << QByteArray("pipe:0\r\n") << "不支持的地址" << QStringList();
        QTest::newRow("data:") << data << "不支持的地址" << QStringList();
        QTest::newRow("file: without //") << QByteArray("file:decoy.wav\r\n") << "不支持的地址" << QStringList();
        QTest::newRow("a text file") << QByteArray("notes.txt\r\n") << "无法识别" << QStringList{"notes.txt"};
        QTest::newRow("a voice list") << QByteArray("lessons.lst\r\n") << "无法识别" << QStringList{"lessons.lst"};
        QTest::newRow("ffconcat named mp3") << QByteArray("playlist.mp3\r\n") << "无法识别" << QStringList{"playlist.mp3"};
        QTest::newRow("HLS named mp3") << QByteArray("stream.mp3\r\n") << "无法识别" << QStringList{"stream.mp3"};
        QTest::newRow("a recording named .ram") << fileBytes(media("good.wav")) << "不是.ram列表" << QStringList();
        QTest::newRow("huge") << QByteArray() << "文件太大" << QStringList();
        QTest::newRow("refused lines, then a recording")
            << QByteArray("pipe:0\r\nconcat:decoy.wav|decoy.wav\r\nother.ram\r\n" + data + "decoy.wav\r\n") << "plays"
            << QStringList{"decoy.wav"};
    }
    void ramLists()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(QStringList, alsoOpened);
        const QString ram = media("ram/lesson.ram");
        QVERIFY(writeBytes(ram, content));
        if (content.isEmpty()) {
            QFile huge(ram);
            QVERIFY(huge.open(QIODevice::ReadWrite) && huge.write("decoy.wav\r\n") && huge.resize(100 * 1024 * 1024));
        }
        const QString workingFolder = QDir::currentPath();
        QDir::setCurrent(media("ram"));
        Program p;
        MainWindow& w = p.start();
        OpenWatch watch(media("ram"));
        p.dialogs.openAnswers << ram;
        w.OpenVoiceFile();
        const QSet<QString> opened = watch.opened();
        QDir::setCurrent(workingFolder);
        QFile::remove(ram);

        QCOMPARE(opened, QSet<QString>(alsoOpened.begin(), alsoOpened.end()) << "lesson.ram");
        if (reason == "plays") {
            QCOMPARE(p.texts(), QStringList());
            QCOMPARE(w.statusLabel->text(), QString("正在播放..."));
            return;
        }
        QCOMPARE(p.dialogs.messages.size(), 1);
        QVERIFY2(p.texts()[0].startsWith("无法播放文件 " + ram + "\n") && p.texts()[0].contains(reason),
                 qPrintable(p.texts()[0]));
        QVERIFY(p.texts()[0].size() < 400);
        QCOMPARE(w.statusLabel->text(), QString("停止播放"));
    }

    // Below the .ram reader, FFmpeg itself opens a local name with the file
    // protocol alone: each of these addresses plays the decoy when the other
    // protocols are allowed, and none does with the whitelist a local open uses.
    void localOpensUseTheFileProtocolAlone_data()
    {
        QTest::addColumn<QString>("url");
        const QString decoy = QFileInfo(media("decoy.wav")).absoluteFilePath();
        QTest::newRow("concat:") << "concat:" + decoy + "|" + decoy;
        QTest::newRow("subfile:") << "subfile,,start,0,end,0,,:" + decoy;
        QTest::newRow("data:") << "data:audio/wav;base64," + QString::fromLatin1(fileBytes(decoy).toBase64());
        QTest::newRow("pipe:") << "pipe:"; // the descriptor is added below
        QTest::newRow("file: then concat:") << "file:concat:" + decoy + "|" + decoy;
    }
    void localOpensUseTheFileProtocolAlone()
    {
        QFETCH(QString, url);
        QFile decoy(media("decoy.wav"));
        QVERIFY(decoy.open(QIODevice::ReadOnly));
        if (url == "pipe:")
            url += QString::number(decoy.handle());
        auto opens = [&](const char* protocols) {
            AVFormatContext* context = nullptr;
            int stream = -1;
            QString error;
            const bool opened = openInput(url, QString::fromLatin1(FFmpegOpen::kAudioFormats),
                                          QString::fromLatin1(protocols), &context, &stream, &error);
            avformat_close_input(&context);
            return opened;
        };
        if (!url.startsWith("file:"))
            QVERIFY(opens("file,concat,subfile,pipe,data"));
        QVERIFY(!opens(FFmpegOpen::kLocalProtocols));
        QVERIFY(!opens(FFmpegOpen::kStreamProtocols));
        // Nor does a stream's whitelist let a local file through.
        url = "file:" + QFileInfo(decoy).absoluteFilePath();
        QVERIFY(opens(FFmpegOpen::kLocalProtocols));
        QVERIFY(!opens(FFmpegOpen::kStreamProtocols));
    }
};

QTEST_MAIN(TestBadInput)
#include "tst_bad_input.moc"
