// Runs a command and prints the CPU time and peak memory its process used,
// to the microsecond and the kilobyte (GNU time rounds CPU time to 10 ms,
// too coarse for a difference of two short runs).
//
//   process_usage COMMAND [ARG...]
//   -> cpu_s=... user_s=... sys_s=... maxrss_kb=... wall_s=... status=...
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: process_usage COMMAND [ARG...]\n");
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) < 0) {
        std::perror("process_usage");
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    const double sys = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    std::printf("cpu_s=%.6f user_s=%.6f sys_s=%.6f maxrss_kb=%ld wall_s=%.3f status=%d\n", user + sys, user, sys,
                usage.ru_maxrss, wall, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
