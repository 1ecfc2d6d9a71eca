#pragma once

#include "SoundServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

// Programs of the system started as a learner's desktop starts them, each a
// process of its own, in a home of the test's making: HOME, the XDG folders
// (and with them the runtime folder of the one-window sockets) inside a
// temporary folder, offscreen, and heard through the test's sound server.
struct ProgramHome {
    QTemporaryDir root;
    QString home() const { return root.filePath("home"); }
    QString config() const { return root.filePath("config"); }
    QString data() const { return root.filePath("data"); }
    QString runtime() const { return root.filePath("runtime"); }
    std::vector<std::unique_ptr<QProcess>> started;

    ProgramHome()
    {
        for (const QString& folder : {home(), config(), data(), runtime()})
            QDir().mkpath(folder);
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~ProgramHome()
    {
        for (auto& process : started) {
            process->kill();
            process->waitForFinished(2000);
        }
    }

    // Started with these arguments in `workingFolder`; the environment is
    // taken when it starts, so a sound server started before is reached.
    QProcess& start(const QString& program, const QStringList& arguments = {}, const QString& workingFolder = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home());
        environment.insert("XDG_CONFIG_HOME", config());
        environment.insert("XDG_DATA_HOME", data());
        environment.insert("XDG_RUNTIME_DIR", runtime());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!workingFolder.isEmpty())
            process->setWorkingDirectory(workingFolder);
        process->start(program, arguments);
        process->waitForStarted();
        started.push_back(std::move(process));
        return *started.back();
    }
};

// Whether the sink has played anything but silence from `fromFrame` on.
inline bool heardSound(const SoundServer& server, qint64 fromFrame)
{
    const std::vector<qint16> samples = server.samples(fromFrame);
    return std::any_of(samples.begin(), samples.end(), [](qint16 s) { return s != 0; });
}

// A copy of the build's program folder in `folder`: the programs and the
// default settings files, as on a USB stick.
inline bool copyProgramFolder(const QString& from, const QString& folder)
{
    QDir().mkpath(folder + "/app");
    bool ok = true;
    for (const char* name : {"rivazezi", "app/Dayboard", "app/note", "exam.ini", "path.ini", "special.ini"})
        ok = QFile::copy(from + '/' + name, folder + '/' + name) && ok;
    return ok;
}
