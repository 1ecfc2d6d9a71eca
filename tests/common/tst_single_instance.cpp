#include "SingleInstance.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The running program's side of the hand-over: what a later start sends
// arrives whole, also when the program answers it with a message box (a
// nested event loop) during which the later start has ended.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8()); }

    void handOverAnsweredByAMessageBox()
    {
        SingleInstance running(QStringLiteral("test"));
        QVERIFY(running.claim({}));
        QList<QStringList> arrived;
        connect(&running, &SingleInstance::startedAgain, this, [&](const QStringList& files) {
            arrived << files;
            // What a message box does while the learner reads it.
            QEventLoop box;
            QTimer::singleShot(700, &box, &QEventLoop::quit);
            box.exec();
        });

        // A later start: this same program, which hands its files over and ends.
        QProcess later;
        later.start(QCoreApplication::applicationFilePath(), {"--later", "/lessons/a.wav", "/lessons/b.mp3"});
        QEventLoop program;
        connect(&later, &QProcess::finished, &program, [&] { QTimer::singleShot(1000, &program, &QEventLoop::quit); });
        program.exec();
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(arrived, QList<QStringList>({{"/lessons/a.wav", "/lessons/b.mp3"}}));
    }
};

int main(int argc, char* argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--later") {
        QCoreApplication app(argc, argv);
        SingleInstance instance(QStringLiteral("test"));
        return instance.claim(app.arguments().mid(2)) ? 1 : 0;
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_single_instance.moc"
