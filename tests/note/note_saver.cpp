// Saves the numbered versions one after another, from the number given on,
// until it is killed.
#include "NoteFile.h"
#include "NoteVersions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    // Says when it begins, so that the kills fall among the saves however
    // long the program took to start (several times longer in a sanitizer build).
    fputs("saving\n", stdout);
    fflush(stdout);
    for (int n = args[2].toInt();; ++n)
        if (!NoteFile::save(args[1], noteVersion(n), nullptr))
            return 1;
}
