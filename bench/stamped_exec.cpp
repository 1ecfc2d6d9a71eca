// Runs a program in this very process with the moment of its start added as
// its last argument: CLOCK_MONOTONIC in nanoseconds, read right before exec,
// so that the program can time its own start-up, loading of its libraries
// included, to the microsecond.
//
//   stamped_exec PROGRAM [ARG...]
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: stamped_exec PROGRAM [ARG...]\n");
        return 1;
    }
    std::vector<char*> args(argv + 1, argv + argc);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::string stamp = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    args.push_back(stamp.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::perror(args[0]);
    return 127;
}
