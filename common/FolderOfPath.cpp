/*
 * Cuts after the later of the last '/' or '\' of the trimmed path.
 */
#include "FolderOfPath.h"

#include "TrimSpaces.h"

#include <algorithm>

QString FolderOfPath(const QString& path)
{
    const QString trimmed = TrimSpaces(path);
    const qsizetype cut = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : trimmed.left(cut + 1);
}
