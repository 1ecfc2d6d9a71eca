#pragma once

#include "PlayedSources.h"
#include "SoundServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <cstring>
#include <memory>

// The command line of the benchmarks that play through a private sound
// server: NAME ours|mpv wav|mp3 [COUNT]. Ours drives the real window, which
// needs a QApplication; mpv plays as a process of its own.
struct DeviceBenchCommand {
    std::unique_ptr<QCoreApplication> app;
    bool ours = false;
    QString kind;
    int count = 0;
};

// Throws PlayedSources::BenchFailure with the usage, or when no sound server is installed.
inline DeviceBenchCommand readDeviceBenchCommand(int& argc, char* argv[], const char* name, const char* countName,
                                                 int defaultCount)
{
    DeviceBenchCommand command;
    command.ours = argc > 1 && std::strcmp(argv[1], "ours") == 0;
    if (command.ours)
        command.app = std::make_unique<QApplication>(argc, argv);
    else
        command.app = std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = command.app->arguments();
    if (args.size() < 3 || !QStringList{"ours", "mpv"}.contains(args[1]) || !QStringList{"wav", "mp3"}.contains(args[2]))
        throw PlayedSources::BenchFailure{QStringLiteral("usage: %1 ours|mpv wav|mp3 [%2]").arg(name, countName)};
    command.kind = args[2];
    command.count = args.size() > 3 ? args[3].toInt() : defaultCount;
    if (!SoundServer::installed())
        throw PlayedSources::BenchFailure{QStringLiteral("the sound server and pacat are needed")};
    return command;
}
