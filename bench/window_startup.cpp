// Start-up of the whole program: from the start of the process to the first
// paint of the main window, built as rivazezi's main() builds it (the Qt
// dialogs, the sound device as output; nothing is opened). Prints the time
// of each step on the way and exits right after that first paint.
//
//   window_startup [EXEC_NS]
//
// EXEC_NS is the moment of exec on CLOCK_MONOTONIC in nanoseconds, as
// stamped_exec adds it; the steps count from there. Without it they count
// from the process's start as the kernel notes it, in 10 ms steps. The first
// paint is printed against that start too, as a check of the other.
#include "AssembleWindow.h"
#include "MainWindow.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

qint64 nowNs(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The start of this process on CLOCK_MONOTONIC. The kernel keeps it in clock
// ticks since boot (field 22 of /proc/self/stat), the time CLOCK_BOOTTIME counts.
qint64 processStartNs()
{
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold spaces and parentheses; what follows its last ')' does not.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string skipped;
    for (int field = 3; field < 22; ++field)
        fields >> skipped;
    long long ticks = 0;
    fields >> ticks;
    const qint64 startBoot = ticks * 1000000000 / sysconf(_SC_CLK_TCK);
    return nowNs() - (nowNs(CLOCK_BOOTTIME) - startBoot);
}

// Notes the window's first expose and first paint. The paint, and the flush
// of its pixels to the screen, finish before the event loop takes the next
// event; then the program quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QWidget& window) : m_window(window) {}

    qint64 exposed = 0;
    qint64 painted = 0;
    qint64 flushed = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !exposed && watched == m_window.windowHandle())
            exposed = nowNs();
        if (event->type() == QEvent::Paint && !painted && watched == &m_window) {
            painted = nowNs();
            QTimer::singleShot(0, this, [this] {
                flushed = nowNs();
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    const QWidget& m_window;
};

} // namespace

int main(int argc, char* argv[])
{
    const qint64 entered = nowNs();
    const qint64 processStart = processStartNs();
    const qint64 start = argc > 1 ? std::stoll(argv[argc - 1]) : processStart;

    QApplication app(argc, argv);
    const qint64 applicationMade = nowNs();
    DesktopProgram program(app);
    MainWindow& window = program.window();
    const qint64 windowBuilt = nowNs();
    FirstPaint first(window);
    app.installEventFilter(&first);
    window.show();
    const qint64 shown = nowNs();
    // A window that never appears must not hang the benchmark.
    QTimer::singleShot(10000, &app, [] {
        std::fprintf(stderr, "window_startup: no paint within 10 s\n");
        QCoreApplication::exit(1);
    });
    if (app.exec() != 0)
        return 1;

    auto ms = [start](qint64 at) { return double(at - start) / 1e6; };
    std::printf("since %s: main %.1f ms, QApplication %.1f, window built %.1f, "
                "shown %.1f, exposed %.1f, first paint %.1f, painted and flushed %.1f; platform %s\n",
                argc > 1 ? "exec" : "process start", ms(entered), ms(applicationMade),
                ms(windowBuilt), ms(shown), ms(first.exposed), ms(first.painted), ms(first.flushed),
                qPrintable(QGuiApplication::platformName()));
    std::printf("summary paint_ms=%.3f flushed_ms=%.3f exposed_ms=%.3f main_ms=%.3f process_start_paint_ms=%.1f\n",
                ms(first.painted), ms(first.flushed), ms(first.exposed), ms(entered),
                double(first.painted - processStart) / 1e6);
    return 0;
}
