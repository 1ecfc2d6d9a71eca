#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// recent.ini beside study.ini: the last recordings and voice lists studied,
// newest first, so that a lesson is picked up where it was left. One line a
// lesson (GB18030, CR LF), its fields apart by tabs:
//   path <tab> list entry <tab> position <tab> stretch start <tab> stretch end
// the path being the recording, or the voice list with the entry that was
// playing in it; the times in whole milliseconds.
namespace RecentLessons {

constexpr int kKept = 10;

struct Lesson {
    QString path;
    QString listEntry; // empty for a recording opened alone
    qint64 positionMs = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const Lesson&) const = default;
};

// The file, in the folder that holds study.ini.
QString FilePath(const QString& appPath);

struct Stored {
    // False for a file that is there but cannot be read whole or holds a
    // line that is no lesson: the program then neither shows nor writes it,
    // so that nothing it held is lost.
    bool readable = true;
    QList<Lesson> lessons;
};
Stored read(const QString& file);
Stored fromLines(const QStringList& lines);
QStringList toLines(const QList<Lesson>& lessons);

// `lesson` first, any older line of the same recording (or the same list)
// gone, at most kKept kept.
QList<Lesson> withLesson(const QList<Lesson>& lessons, const Lesson& lesson);

// Writes the lessons whole; false with a reason a learner can read.
bool save(const QString& file, const QList<Lesson>& lessons, QString* error);

} // namespace RecentLessons
