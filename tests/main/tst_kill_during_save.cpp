#include "SavedVersions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <future>
#include <vector>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Each settings and list file, and the exercise book, saved over and over by
// a helper process that is killed at random moments, a thousand times a
// file: after every kill the file holds one whole version, never an older
// one than before, and no more than one temporary file is ever left beside it.
class TestKillDuringSave : public QObject {
    Q_OBJECT

    // Starts the saver from version `first` and kills it `delayUs` after it
    // began saving; false when it could not be started or was not killed.
    static bool saveAndKill(const QString& file, const QString& path, int first, int delayUs)
    {
        const QByteArray saver = QFile::encodeName(QCoreApplication::applicationDirPath() + "/settings_saver");
        const QByteArray name = file.toUtf8(), target = QFile::encodeName(path), from = QByteArray::number(first);
        char* argv[] = {const_cast<char*>(saver.constData()), const_cast<char*>(name.constData()),
                        const_cast<char*>(target.constData()), const_cast<char*>(from.constData()), nullptr};
        int out[2];
        if (pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, saver.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char started = 0;
        const bool saving = spawned == 0 && read(out[0], &started, 1) == 1;
        close(out[0]);
        if (spawned != 0)
            return false;
        if (saving)
            usleep(useconds_t(delayUs));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        return saving && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // A thousand kills of the saver of one file, and what each left.
    struct Run {
        QString fault; // empty when every kill left a whole version, never an older one
        int window = 0; // microseconds within which the kills fell after saving began
        int changes = 0; // kills after which the file held a newer version
        int versions = 0;
        int mostLeft = 0; // temporary files beside the file
        qint64 ms = 0;
    };
    static Run killAThousandTimes(const QString& file)
    {
        Run run;
        QTemporaryDir folder;
        const QString path = folder.filePath(file);
        // The kills fall within about three saves of the file, as long as
        // saves take on this machine now.
        QElapsedTimer clock;
        clock.start();
        constexpr int timed = 20;
        for (int n = 1; n <= timed; ++n)
            if (!SavedVersions::save(file, path, n))
                return {QStringLiteral("cannot save")};
        run.window = std::max(1000, int(clock.nsecsElapsed() / 1000 / timed * 3));
        clock.restart();
        int seen = timed;
        for (int round = 0; round < 1000; ++round) {
            if (!saveAndKill(file, path, seen + 1, int(QRandomGenerator::global()->bounded(run.window))))
                return {QStringLiteral("round %1: the saver did not start, or was not killed").arg(round)};
            QFile saved(path);
            const int version = saved.open(QIODevice::ReadOnly) ? SavedVersions::versionOf(file, saved.readAll()) : -1;
            if (version < seen)
                return {QStringLiteral("round %1: version %2 after %3").arg(round).arg(version).arg(seen)};
            run.changes += version != seen;
            seen = version;
            const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
            if (files.size() > 2)
                return {QStringLiteral("round %1: %2").arg(round).arg(files.join(' '))};
            run.mostLeft = std::max(run.mostLeft, int(files.size()) - 1);
        }
        run.versions = seen - timed;
        run.ms = clock.elapsed();
        return run;
    }

private slots:
    // The five files at once: the time goes on waiting for the disk, not the processor.
    void killedWhileSaving()
    {
        std::vector<std::pair<QString, std::future<Run>>> runs;
        for (const QString& file : SavedVersions::kFiles)
            runs.emplace_back(file, std::async(std::launch::async, killAThousandTimes, file));
        for (auto& [file, future] : runs) {
            const Run run = future.get();
            QVERIFY2(run.fault.isEmpty(), qPrintable(file + ": " + run.fault));
            qInfo("%s: 1000 kills within %d us of starting to save, in %lld ms: %d of them after a new version, "
                  "%d versions saved, at most %d temporary file(s) left",
                  qPrintable(file), run.window, run.ms, run.changes, run.versions, run.mostLeft);
            // The kills did fall among the saves: some before a save was done,
            // some after. How many land after depends on how long a fresh
            // saver takes under the machine's load (a sanitizer build saw 49
            // of 1000), so at least one in a hundred is asked for.
            QVERIFY(run.changes >= 10 && run.changes < 1000);
        }
    }

    // What a save leaves beside the file: the file's own permissions, a new
    // file's usual ones, no temporary file of a dead save, and the one another
    // save is still writing (it holds a lock) untouched.
    void whatASaveLeaves()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("exam.ini");
        QVERIFY(SavedVersions::save("exam.ini", path, 1));
        QFile umask("/proc/self/status");
        QVERIFY(umask.open(QIODevice::ReadOnly));
        const QByteArray status = umask.readAll();
        const int mask = status.mid(status.indexOf("Umask:") + 6, 6).trimmed().toInt(nullptr, 8);
        struct stat made;
        QCOMPARE(stat(QFile::encodeName(path).constData(), &made), 0);
        QCOMPARE(int(made.st_mode & 0777), 0666 & ~mask);
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0640), 0);

        QFile dead(folder.filePath(".exam.ini.saving-Ab12Cd"));
        QFile live(folder.filePath(".exam.ini.saving-Zy98Xw"));
        QFile other(folder.filePath("exam.ini.backup"));
        for (QFile* f : {&dead, &live, &other})
            QVERIFY(f->open(QIODevice::WriteOnly));
        QCOMPARE(flock(live.handle(), LOCK_EX), 0);
        dead.close();
        other.close();
        QVERIFY(SavedVersions::save("exam.ini", path, 2));
        QCOMPARE(SavedVersions::versionOf("exam.ini", [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }()), 2);
        QCOMPARE(stat(QFile::encodeName(path).constData(), &made), 0);
        QCOMPARE(int(made.st_mode & 0777), 0640);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{".exam.ini.saving-Zy98Xw", "exam.ini", "exam.ini.backup"}));
    }
};

QTEST_GUILESS_MAIN(TestKillDuringSave)
#include "tst_kill_during_save.moc"
