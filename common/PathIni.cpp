#include "PathIni.h"

#include "FolderOfPath.h"
#include "GbLineFile.h"

namespace PathIni {

QString folder(const QString& pathIniFile)
{
    const GbLineFile::LineFileContent ini = GbLineFile::readGbLines(pathIniFile);
    return ini.lines.isEmpty() ? QString() : ini.lines.constFirst();
}

bool remember(const QString& pathIniFile, const QString& chosen, QString* error)
{
    return GbLineFile::writeGbLines(pathIniFile, {FolderOfPath(chosen)}, error);
}

} // namespace PathIni
