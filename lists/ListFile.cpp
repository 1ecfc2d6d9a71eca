#include "ListFile.h"

#include "TrimSpaces.h"

#include <algorithm>

namespace {

const QString kEnd = QStringLiteral("end");

} // namespace

GbLineFile::LineFileContent ReadListLines(const QString& path)
{
    return GbLineFile::readGbLines(path);
}

bool LoadPlayList(const QString& path, PlayListSlots& playList, QString* error)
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
    // Lines past the 14th would push the end marker out of the slots: they are not loaded.
    const qsizetype count = std::min<qsizetype>(content.lines.size(), kMaxPlayListEntries);
    for (qsizetype i = 0; i < count; ++i)
        playList[size_t(i + 1)] = TrimSpaces(content.lines.at(i));
    playList[size_t(count + 1)] = kEnd;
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
