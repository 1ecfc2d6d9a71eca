/*
 * Reads and writes recent.ini, which sits in the same folder as the study settings file. Each
 * lesson is one line of five tab-separated fields: the path, the list entry, and the position,
 * start and end in milliseconds. A missing file reads as an empty list that may be written. A
 * failed read, or any bad line, gives Stored{false, {}}.
 */
#include "RecentLessons.h"

#include "GbLineFile.h"
#include "StudySettings.h"

#include <QDir>
#include <QFileInfo>

namespace RecentLessons {

namespace {
const QChar kTab = u'\t';

bool readMs(const QString& text, qint64* ms)
{
    bool ok = false;
    *ms = text.toLongLong(&ok);
    return ok && *ms >= 0;
}
} // namespace

QString FilePath(const QString& appPath)
{
    return QFileInfo(StudySettings::FilePath(appPath)).dir().filePath(QStringLiteral("recent.ini"));
}

Stored fromLines(const QStringList& lines)
{
    Stored stored;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(kTab);
        Lesson lesson;
        // One bad line rejects the whole file. That covers a wrong field count, an empty path, a
        // replacement character from undecodable text, a time that is negative or not a number, or
        // more than kKept lines.
        if (fields.size() != 5 || fields[0].isEmpty() || line.contains(QChar::ReplacementCharacter)
            || !readMs(fields[2], &lesson.positionMs) || !readMs(fields[3], &lesson.startMs)
            || !readMs(fields[4], &lesson.endMs) || stored.lessons.size() >= kKept)
            return Stored{false, {}};
        lesson.path = fields[0];
        lesson.listEntry = fields[1];
        stored.lessons << lesson;
    }
    return stored;
}

Stored read(const QString& file)
{
    const GbLineFile::LineFileContent content = GbLineFile::readGbLines(file);
    if (content.status == GbLineFile::LineFileContent::Missing)
        return {};
    if (content.status == GbLineFile::LineFileContent::Failed)
        return Stored{false, {}};
    return fromLines(content.lines);
}

QStringList toLines(const QList<Lesson>& lessons)
{
    QStringList lines;
    for (const Lesson& l : lessons)
        lines << QStringList{l.path, l.listEntry, QString::number(l.positionMs), QString::number(l.startMs),
                             QString::number(l.endMs)}
                     .join(kTab);
    return lines;
}

// The new lesson goes first, and an older entry with the same path is dropped. For example, A, B,
// C with B given becomes B, A, C, cut to kKept.
QList<Lesson> withLesson(const QList<Lesson>& lessons, const Lesson& lesson)
{
    QList<Lesson> out{lesson};
    for (const Lesson& l : lessons)
        if (l.path != lesson.path && out.size() < kKept)
            out << l;
    return out;
}

bool save(const QString& file, const QList<Lesson>& lessons, QString* error)
{
    return GbLineFile::writeGbLines(file, toLines(lessons), error);
}

} // namespace RecentLessons
