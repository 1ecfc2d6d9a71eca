// The whole program playing: the main window built as rivazezi's main()
// builds it, a recording opened through its open command (the file dialog
// answers at once), and SECONDS of real time of playing, display updates
// included; then it quits. Its CPU time and peak memory are read from
// outside (process_usage), so that a short run can be subtracted from a long one.
//
//   window_playback RECORDING SECONDS [device|clock|paused] [SPEED]
//
// "device" (the default) plays through the sound device, as the program does;
// "clock" through the clock output, for a machine without a sound server;
// "paused" through the sound device, paused (its pause button) a second in.
// SPEED is the listening speed in hundredths (100, the recording's own, by
// default), set on the engine before the recording is opened.
// Prints how far it played and through which output; a device that failed
// (the window then plays on silently through the clock) fails the run.
// Also prints the CPU time the process spent from one second after the
// recording was opened to the moment it quits, per minute: the cost of
// playing without start-up and exit, from a single run.
#include "AssembleWindow.h"
#include "ChineseUi.h"
#include "ClockOutput.h"
#include "DeviceOutput.h"
#include "Engine.h"
#include "PresetDialogs.h"
#include "ProcessTimes.h"
#include "StreamPlayer.h"
#include "WaveDevice.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.size() > 3 ? args[3] : QStringLiteral("device");
    bool speedValid = true;
    const int speed = args.size() > 4 ? args[4].toInt(&speedValid) : 100;
    if (args.size() < 3 || !QStringList{"device", "clock", "paused"}.contains(mode) || !speedValid) {
        std::fprintf(stderr, "usage: window_playback RECORDING SECONDS [device|clock|paused] [SPEED]\n");
        return 1;
    }
    const bool device = mode != QLatin1String("clock");
    setUpChineseUi(app);
    PresetDialogs dialogs(args[1]);
    SystemClock clock;
    ProcessLauncher launcher;
    const auto assembled = assembleMainWindow(QCoreApplication::applicationDirPath(),
                                              {dialogs, clock, launcher, [device]() -> std::unique_ptr<AudioOutput> {
                                                   if (device)
                                                       return std::make_unique<DeviceOutput>();
                                                   return std::make_unique<ClockOutput>();
                                               }});
    MainWindow& window = *assembled;
    window.show();
    window.engine().SetSpeed(speed);
    window.OpenVoiceFile();
    if (mode == QLatin1String("paused"))
        QTimer::singleShot(1000, &window, [&window] { window.press(PlayerButton::Pause); });
    double cpu = 0, wall = 0;
    QTimer::singleShot(1000, Qt::PreciseTimer, &app, [&] {
        cpu = -cpuSeconds();
        wall = -wallSeconds();
    });
    // Read before quitting: quitting closes the window, and closing it closes the wave device.
    qint64 position = 0;
    QTimer::singleShot(int(args[2].toDouble() * 1000), Qt::PreciseTimer, &app, [&] {
        cpu += cpuSeconds();
        wall += wallSeconds();
        const bool wave = window.engine().playerKind() == Engine::PlayerKind::Wave;
        position = wave ? window.waveDevice->Position() : window.streamPlayer->position();
        QCoreApplication::quit();
    });
    app.exec();

    std::printf("played to %lld ms through the %s at speed %d\n", position, device ? "sound device" : "clock output",
                window.engine().speed());
    if (wall > 0)
        std::printf("summary settled_cpu_s=%.6f settled_wall_s=%.3f cpu_s_per_min=%.4f\n", cpu, wall, cpu / wall * 60);
    if (!dialogs.messages().isEmpty()) {
        std::fprintf(stderr, "window_playback: %s\n", qPrintable(dialogs.messages().join('\n')));
        return 1;
    }
    return 0;
}
