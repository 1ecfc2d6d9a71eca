/*
 * Reads and writes voice lists through GbLineFile, which handles the file itself. The loader trims
 * each line with TrimSpaces and keeps at most kMaxPlayListEntries lines. The type check compares
 * each entry's last two characters with those of the first entry.
 */
#include "ListFile.h"

#include "TrimSpaces.h"

#include <algorithm>

GbLineFile::LineFileContent ReadListLines(const QString& path)
{
    return GbLineFile::readGbLines(path);
}

bool LoadPlayList(const QString& path, QStringList* entries, QString* error)
{
    const GbLineFile::LineFileContent content = GbLineFile::readGbLines(path);
    QString reason;
    if (content.status != GbLineFile::LineFileContent::Ok)
        reason = content.error;
    else if (content.lines.isEmpty())
        reason = QStringLiteral("列表中没有语音文件");
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    entries->clear();
    // mid with a length past the end stops at the last line, so a 5-line file gives 5 entries and
    // a 20-line file gives its first 14.
    for (const QString& line : content.lines.mid(0, kMaxPlayListEntries))
        *entries << TrimSpaces(line);
    return true;
}

bool WriteListLines(const QString& path, const QStringList& entries, QString* error)
{
    return GbLineFile::writeGbLines(path, entries, error);
}

QString TypeSuffix(const QString& entry)
{
    return entry.right(2);
}

bool HasUniformType(const QStringList& entries)
{
    if (entries.isEmpty())
        return true;
    const QString first = TypeSuffix(entries.constFirst());
    return std::all_of(entries.begin(), entries.end(),
                       [&](const QString& entry) { return TypeSuffix(entry) == first; });
}
