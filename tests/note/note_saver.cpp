// Saves the numbered versions one after another, from the number given on,
// until it is killed.
#include "NoteFile.h"
#include "NoteVersions.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    for (int n = args[2].toInt();; ++n)
        if (!NoteFile::save(args[1], noteVersion(n), nullptr))
            return 1;
}
