#include "Fixtures.h"
#include "PathIni.h"
#include "StartedProgram.h"

#include <QFileInfo>

// One window per program and user: a later start hands its files to the
// window already open and ends; a socket left by a crash never blocks a
// start; starts at the same moment leave one window. Real processes, a
// portable copy of the build's programs, heard through a private sound server.
class TestOneWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_copy;
    SoundServer m_server{SoundServer::Kind::PulseAudio};

    QString program(const QString& name) const { return m_copy + '/' + name; }
    QString socket(const ProgramHome& home, const QString& name) const { return home.runtime() + "/vorel-" + name; }
    // A second start ends within a second; a sanitized build starts
    // several times slower, and gets more.
    static constexpr int kSecondStartMs = SANITIZED ? 5000 : 1000;
    static bool exitedWithin(QProcess& process, int ms = kSecondStartMs)
    {
        return process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        if (!SoundServer::installed(SoundServer::Kind::PulseAudio))
            QSKIP("PulseAudio is not installed");
        m_copy = m_work.filePath("vorel");
        QVERIFY(copyProgramFolder(PROGRAM_DIR, m_copy));
        QDir().mkpath(m_work.filePath("lessons"));
        QVERIFY(Fixtures::writeWav(m_work.filePath("lessons/unit1.wav"), 44100, 2, Fixtures::counting(44100 * 3)));
        QString error;
        QVERIFY2(m_server.start(SoundServer::Sink::Pipe, 44100, 2, &error), qPrintable(error));
    }

    void secondStartHandsOverItsFile()
    {
        ProgramHome home;
        QProcess& first = home.start(program("rivazezi"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket(home, "rivazezi")), 5000);
        QTest::qWait(300);
        const qint64 before = m_server.frames();
        QVERIFY(!heardSound(m_server, 0));

        // A name relative to the second start's own folder reaches the first whole.
        QElapsedTimer clock;
        clock.start();
        QProcess& second = home.start(program("rivazezi"), {"unit1.wav"}, m_work.filePath("lessons"));
        QVERIFY2(exitedWithin(second), "the second start did not end within a second");
        qInfo("the second start ended after %lld ms", clock.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(heardSound(m_server, before), 5000);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(PathIni::folder(m_copy + "/path.ini"), m_work.filePath("lessons") + '/');

        // Without files it only brings the window forward.
        QVERIFY(exitedWithin(home.start(program("rivazezi"))));
        QCOMPARE(first.state(), QProcess::Running);
    }

    void staleSocketIsTakenOver()
    {
        ProgramHome home;
        QProcess& crashed = home.start(program("rivazezi"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket(home, "rivazezi")), 5000);
        crashed.kill();
        QVERIFY(crashed.waitForFinished());
        QVERIFY(QFileInfo::exists(socket(home, "rivazezi")));

        const qint64 before = m_server.frames();
        QProcess& next = home.start(program("rivazezi"), {m_work.filePath("lessons/unit1.wav")});
        QVERIFY2(!next.waitForFinished(kSecondStartMs + 500), "a start gave up before the socket of a crashed run");
        QTRY_VERIFY_WITH_TIMEOUT(heardSound(m_server, before), 5000);
        // And it is the one a later start finds.
        QVERIFY(exitedWithin(home.start(program("rivazezi"))));
        QCOMPARE(next.state(), QProcess::Running);
    }

    void startsAtTheSameMoment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("socketName");
        QTest::newRow("rivazezi") << "rivazezi" << "rivazezi";
        QTest::newRow("the calendar") << "app/Dayboard" << "dayboard";
        QTest::newRow("the exercise book") << "app/note" << "note";
    }
    void startsAtTheSameMoment()
    {
        QFETCH(QString, name);
        QFETCH(QString, socketName);
        ProgramHome home;
        std::vector<QProcess*> starts;
        for (int i = 0; i < 3; ++i)
            starts.push_back(&home.start(program(name)));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket(home, socketName)), 5000);
        QTest::qWait(kSecondStartMs + 500);
        int running = 0;
        for (QProcess* p : starts) {
            if (p->state() == QProcess::Running)
                ++running;
            else
                QVERIFY(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0);
        }
        QCOMPARE(running, 1);
    }
};

QTEST_GUILESS_MAIN(TestOneWindow)
#include "tst_one_window.moc"
