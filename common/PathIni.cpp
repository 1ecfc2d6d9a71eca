/*
 * Keeps the folder where file dialogs start, using the GB line file helpers. folder returns the
 * file's first line, and remember rewrites the file with the chosen file's folder as its one line.
 */
#include "PathIni.h"

#include "FilesLog.h"
#include "FolderOfPath.h"
#include "GbLineFile.h"

namespace PathIni {

QString folder(const QString& pathIniFile)
{
    const GbLineFile::LineFileContent ini = GbLineFile::readGbLines(pathIniFile);
    // The dialog then starts wherever the system puts it; the learner is not told.
    if (ini.status == GbLineFile::LineFileContent::Failed)
        qCWarning(filesLog).noquote()
            << QStringLiteral("the remembered folder in %1 is not used: %2").arg(pathIniFile, ini.error);
    // Only the first line counts, and any later lines are ignored.
    return ini.lines.isEmpty() ? QString() : ini.lines.constFirst();
}

bool remember(const QString& pathIniFile, const QString& chosen, QString* error)
{
    if (GbLineFile::writeGbLines(pathIniFile, {FolderOfPath(chosen)}, error))
        return true;
    qCWarning(filesLog).noquote() << QStringLiteral("the folder of %1 is not remembered in %2").arg(chosen, pathIniFile);
    return false;
}

} // namespace PathIni
