// The whole program at rest: the main window built as rivazezi's main()
// builds it (the Qt dialogs, the sound device as output), shown, nothing
// opened, for SECONDS of real time; then it quits. Its CPU time and peak
// memory are read from outside (process_usage), so that a short run can be
// subtracted from a long one.
//
//   window_idle SECONDS
//
// Also prints the CPU time the process spent from one second after the window
// was shown to the moment it quits, per minute: the figure without start-up
// and exit, from a single run.

#include "AssembleWindow.h"
#include "ProcessTimes.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool valid = args.size() == 2;
    const double seconds = valid ? args[1].toDouble(&valid) : 0;
    if (!valid || seconds <= 1) {
        std::fprintf(stderr, "usage: window_idle SECONDS (more than 1)\n");
        return 1;
    }
    DesktopProgram program(app);
    program.window().show();

    // Read before quitting: closing the window is no part of resting.
    double cpu = 0, wall = 0;
    QTimer::singleShot(1000, Qt::PreciseTimer, &app, [&] {
        cpu = -cpuSeconds();
        wall = -wallSeconds();
    });
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, [&] {
        cpu += cpuSeconds();
        wall += wallSeconds();
        QCoreApplication::quit();
    });
    app.exec();

    std::printf("idle for %.1f s after settling: %.4f s of CPU\n", wall, cpu);
    std::printf("summary settled_cpu_s=%.6f settled_wall_s=%.3f cpu_s_per_min=%.4f\n", cpu, wall, cpu / wall * 60);
    return 0;
}
