#include "AssembleWindow.h"
#include "CaptureOutput.h"
#include "EngineFakes.h"
#include "Fixtures.h"
#include "NoteWindow.h"
#include "PathIni.h"
#include "SettingsFolder.h"
#include "StartedProgram.h"

#include <QDirIterator>
#include <QPlainTextEdit>
#include <QStandardPaths>

#include <map>
#include <unistd.h>

// The installed copy: what `cmake --install` puts where, that the menu
// entries and the metainfo pass their validators, and where an installed and
// a portable copy keep the files they write. The Debian package, installed
// with apt-get, is checked the same way where VOREL_TEST_DEB is set (CI).
class TestInstalled : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_prefix;
    SoundServer m_server{SoundServer::Kind::PulseAudio};
    bool m_serverUp = false;

    QString lesson() const { return m_work.filePath("lessons/unit1.wav"); }

    static QString run(const QString& program, const QStringList& arguments, int* exitCode)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        p.waitForFinished(120000);
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAll());
    }

    // Every file below `folder` with its content: what a run may not change.
    static std::map<QString, QByteArray> snapshot(const QString& folder)
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            files[it.filePath()] = f.read(1 << 20);
        }
        return files;
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // The installed rivazezi in `bin` started on the lesson: heard, and its
    // files in the home's folders, none beside it.
    void installedCopyPlaysAndKeepsItsFilesAtHome(const QString& bin, const QString& programFolder)
    {
        if (!m_serverUp)
            QSKIP("PulseAudio is not installed");
        ProgramHome home;
        // A reminders file the learner brought from an earlier portable copy.
        QDir().mkpath(home.config() + "/vorel");
        const QByteArray own = "2026/12/25          Christmas\r\n";
        QFile mine(home.config() + "/vorel/special.ini");
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write(own) == own.size());
        mine.close();
        const auto before = snapshot(programFolder);

        const qint64 from = m_server.frames();
        QProcess& player = home.start(bin + "/rivazezi", {lesson()});
        QTRY_VERIFY_WITH_TIMEOUT(heardSound(m_server, from), 5000);
        QCOMPARE(player.state(), QProcess::Running);
        QCOMPARE(PathIni::folder(home.config() + "/vorel/path.ini"), m_work.filePath("lessons") + '/');
        QCOMPARE(contentOf(home.config() + "/vorel/exam.ini"), contentOf(programFolder + "/exam.ini"));
        QCOMPARE(contentOf(home.config() + "/vorel/special.ini"), own);
        player.kill();
        player.waitForFinished();
        QVERIFY(snapshot(programFolder) == before);
    }

private slots:
    void initTestCase()
    {
        m_prefix = m_work.filePath("usr");
        int code = 0;
        const QString out = run("cmake", {"--install", BUILD_DIR, "--prefix", m_prefix}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        QDir().mkpath(m_work.filePath("lessons"));
        QVERIFY(Fixtures::writeWav(lesson(), 44100, 2, Fixtures::counting(44100 * 3)));
        if (SoundServer::installed(SoundServer::Kind::PulseAudio)) {
            QString error;
            QVERIFY2(m_server.start(SoundServer::Sink::Pipe, 44100, 2, &error), qPrintable(error));
            m_serverUp = true;
        }
    }

    void installedTree()
    {
        const QString lib = m_prefix + "/lib/vorel";
        for (const char* program : {"rivazezi", "app/Dayboard", "app/note"})
            QVERIFY2(QFileInfo(lib + '/' + program).isExecutable(), program);
        for (const char* defaults : {"exam.ini", "path.ini", "special.ini", SettingsFolder::kInstalledMark})
            QVERIFY2(QFileInfo(lib + '/' + defaults).isFile(), defaults);
        QVERIFY(QFileInfo(lib + "/app/" + SettingsFolder::kInstalledMark).isFile());
        const std::pair<const char*, const char*> links[] = {
            {"rivazezi", "../lib/vorel/rivazezi"}, {"vorel-dayboard", "../lib/vorel/app/Dayboard"},
            {"vorel-note", "../lib/vorel/app/note"}};
        for (const auto& [link, target] : links) {
            const QFileInfo info(m_prefix + "/bin/" + link);
            QVERIFY2(info.isSymLink() && info.isExecutable(), link);
            QCOMPARE(QFile::symLinkTarget(info.filePath()), QFileInfo(m_prefix + "/bin/" + target).canonicalFilePath());
        }
        for (const char* id : {"org.example.vorel.Rivazezi", "org.example.vorel.Dayboard", "org.example.vorel.Note"}) {
            QVERIFY2(QFileInfo(m_prefix + "/share/applications/" + id + ".desktop").isFile(), id);
            QVERIFY2(QFileInfo(m_prefix + "/share/icons/hicolor/scalable/apps/" + id + ".svg").isFile(), id);
        }
        QVERIFY(QFileInfo(m_prefix + "/share/metainfo/org.example.vorel.Rivazezi.metainfo.xml").isFile());
        // The player's entry opens the types it plays.
        const QString entry = QString::fromUtf8(contentOf(m_prefix + "/share/applications/org.example.vorel.Rivazezi.desktop"));
        QVERIFY(entry.contains("\nExec=rivazezi %F\n"));
        QVERIFY(entry.contains("\nName=Vorel复读机\n") && entry.contains("\nName[en]="));
        for (const char* type : {"audio/mpeg;", "audio/x-wav;", "audio/vnd.rn-realaudio;", "application/vnd.rn-realmedia;"})
            QVERIFY2(entry.contains(type), type);
    }

    void validatorsAccept_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        for (const char* id : {"org.example.vorel.Rivazezi", "org.example.vorel.Dayboard", "org.example.vorel.Note"})
            QTest::newRow(id) << "desktop-file-validate" << QStringList() << QString("share/applications/%1.desktop").arg(id);
        QTest::newRow("metainfo") << "appstreamcli" << QStringList{"validate", "--no-net"}
                                  << "share/metainfo/org.example.vorel.Rivazezi.metainfo.xml";
    }
    void validatorsAccept()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        // Both come with scripts/packages.txt; only a machine set up by hand may lack one.
        if (QStandardPaths::findExecutable(validator).isEmpty())
            QSKIP(qPrintable(validator + " is not installed"));
        int code = 0;
        const QString out = run(validator, arguments << m_prefix + '/' + file, &code);
        QVERIFY2(code == 0, qPrintable(out));
        // desktop-file-validate passes with warnings; none is wanted.
        QVERIFY2(!out.contains("error:") && !out.contains("warning:"), qPrintable(out));
    }

    void installedCopyKeepsItsFilesAtHome()
    {
        const QString lib = m_prefix + "/lib/vorel";
        // Read-only, as a system's folder is to a learner (root writes anyway:
        // the installed mark is what tells).
        for (const QString& folder : {lib, lib + "/app"})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::ExeOther);
        installedCopyPlaysAndKeepsItsFilesAtHome(m_prefix + "/bin", lib);
    }

    // study.ini and the exercise book's note.txt are written on a key press
    // and on typing: the installed folders' choice made as the programs make
    // it, in this process, with the windows driven directly.
    void everyFileOfAnInstalledCopyGoesHome()
    {
        const QString lib = m_prefix + "/lib/vorel";
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        const auto before = snapshot(lib);
        QVERIFY(!SettingsFolder::isPortable(lib));
        const QString settings = SettingsFolder::forSettings(lib);
        QCOMPARE(settings, home.filePath("config/vorel"));
        {
            ScriptedDialogs dialogs;
            FixedClock clock;
            RecordedLauncher launcher;
            auto window = assembleMainWindow(ProgramFolders{lib, settings}, {dialogs, clock, launcher, [] {
                return std::make_unique<CaptureOutput>(CaptureOutput::AsFastAsFed, std::make_shared<CaptureRecording>());
            }});
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::keyClick(window->windowHandle(), Qt::Key_BracketLeft);
            window->OpenGivenFiles({lesson()});
            QCOMPARE(dialogs.messages.size(), 0);
            // The companion programs are still started from the program folder.
            QCOMPARE(window->ToolsFolder, lib + "/app/");
        }
        {
            ScriptedDialogs dialogs;
            // The book's program folder is app/, as its main() finds it.
            NoteWindow note(SettingsFolder::file(SettingsFolder::forNote(lib + "/app"), "note.txt"), dialogs);
            note.page->setPlainText("Lesson 1");
            QVERIFY(note.SaveNote());
        }
        QStringList written = QDir(settings).entryList(QDir::Files);
        written.sort();
        QCOMPARE(written, QStringList({"exam.ini", "path.ini", "special.ini", "study.ini"}));
        QVERIFY(QFileInfo(home.filePath("data/vorel/note.txt")).isFile());
        QVERIFY(snapshot(lib) == before);
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    // A copy on a USB stick, or the build folder: its files stay beside it,
    // and no user folder is made.
    void portableCopyKeepsItsFilesBesideItself()
    {
        if (!m_serverUp)
            QSKIP("PulseAudio is not installed");
        const QString copy = m_work.filePath("stick/vorel");
        QVERIFY(copyProgramFolder(PROGRAM_DIR, copy));
        ProgramHome home;
        const qint64 from = m_server.frames();
        QProcess& player = home.start(copy + "/rivazezi", {lesson()});
        QTRY_VERIFY_WITH_TIMEOUT(heardSound(m_server, from), 5000);
        QCOMPARE(PathIni::folder(copy + "/path.ini"), m_work.filePath("lessons") + '/');
        QVERIFY(!QFileInfo::exists(home.config() + "/vorel"));
        player.kill();
        player.waitForFinished();
        home.start(copy + "/app/note").waitForFinished(300);
        QVERIFY(!QFileInfo::exists(home.data() + "/vorel"));
    }

    // The package itself, installed into this machine with apt-get (as CI
    // runs, as root), then started as a learner would.
    void debianPackage()
    {
        if (qEnvironmentVariableIsEmpty("VOREL_TEST_DEB"))
            QSKIP("set VOREL_TEST_DEB=1 to install the package into this machine");
        if (geteuid() != 0)
            QSKIP("installing the package needs root");
        const QStringList debs = QDir(BUILD_DIR).entryList({"vorel_*.deb"}, QDir::Files, QDir::Time);
        // scripts/test.sh builds it first (and fails when it cannot); a plain
        // ctest of a build without one has nothing to install.
        if (debs.isEmpty())
            QSKIP("no package in the build folder: scripts/package.sh makes it");
        int code = 0;
        const QString out = run("apt-get", {"install", "-y", "--reinstall", "--no-install-recommends",
                                            QString(BUILD_DIR) + '/' + debs.first()}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        installedCopyPlaysAndKeepsItsFilesAtHome("/usr/bin", "/usr/lib/vorel");
    }
};

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
