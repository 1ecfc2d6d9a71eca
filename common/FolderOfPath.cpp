#include "FolderOfPath.h"

#include <algorithm>

namespace {

// Only spaces are trimmed: any other character is part of the name.
QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString FolderOfPath(const QString& path)
{
    const QString trimmed = trimSpaces(path);
    const qsizetype cut = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : trimmed.left(cut + 1);
}
