#pragma once

#include <QString>
#include <QStringList>

// Starts another program and leaves it running on its own. Tests record the
// command lines instead.
class Launcher {
public:
    virtual ~Launcher() = default;
    // False when the program is missing or will not start; `error` then says
    // why in words a learner can read.
    virtual bool start(const QString& program, const QStringList& arguments, QString* error) = 0;
};

// Starts programs as detached processes.
class ProcessLauncher : public Launcher {
public:
    bool start(const QString& program, const QStringList& arguments, QString* error) override;
};
