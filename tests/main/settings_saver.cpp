// Saves numbered versions of one file through the program's own writer, one
// after another from the number given, until it is killed. It writes one
// byte to its standard output as it starts saving.
#include "SavedVersions.h"

#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    const QString file = QString::fromUtf8(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (write(STDOUT_FILENO, "s", 1) != 1)
        return 2;
    for (int n = atoi(argv[3]);; ++n)
        if (!SavedVersions::save(file, path, n))
            return 1;
}
