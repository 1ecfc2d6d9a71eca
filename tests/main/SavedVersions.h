#pragma once

#include "DateText.h"
#include "ExamDate.h"
#include "FolderOfPath.h"
#include "GbLineFile.h"
#include "ListFile.h"
#include "NoteFile.h"
#include "NoteVersions.h"
#include "RecentLessons.h"
#include "ReminderDates.h"
#include "StudySettings.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

// Numbered contents of every file the program saves, of different lengths,
// each naming its number ("第N") and recognisable whole; and each saved
// through the writer the program itself uses for that file.
namespace SavedVersions {

inline const QStringList kFiles{"path.ini", "lesson.lst", "exam.ini", "special.ini", "study.ini", "recent.ini", "note.txt"};

inline QStringList lines(const QString& file, int n)
{
    QStringList out;
    if (file == "path.ini") {
        // The folder of the file chosen, as the open dialogs remember it.
        QString chosen = QStringLiteral("/home/学生/英语/第%1课").arg(n);
        for (int i = 0; i < n % 7; ++i)
            chosen += QStringLiteral("/子目录%1").arg(i);
        out << FolderOfPath(chosen + QStringLiteral("/课文.mp3"));
    } else if (file == "lesson.lst") {
        for (int i = 0; i <= n % 12; ++i)
            out << QStringLiteral("/media/英语/第%1课/片段%2.mp3").arg(n).arg(i);
    } else if (file == "exam.ini") {
        out = ExamSettings{QString::number(n % 2), QStringLiteral("第%1").arg(n), DateText(QDate(2000, 1, 1).addDays(n))}.lines();
    } else if (file == "special.ini") {
        for (int i = 0; i <= n % 12; ++i)
            out << ReminderLine(QDate(2026, 1, 1).addDays(i), QStringLiteral("第%1版提醒 %2 复习").arg(n).arg(i));
    } else if (file == "study.ini") {
        // Keys of other settings around the speed, which changes with them.
        for (int i = 0; i <= n % 5; ++i)
            out << QStringLiteral("lesson%1=第%2课").arg(i).arg(n);
        out = StudySettings::withSpeed(out, 50 + n % 21 * 5);
        out << QStringLiteral("; 第%1版").arg(n);
        // The repeat choices beside the speed.
        out = QStringList(out.mid(0, 1)) << QStringLiteral("pause=%1.5").arg(n % 5) << QStringLiteral("passes=%1").arg(n % 21)
                                         << out.mid(1);
    } else if (file == "recent.ini") {
        QList<RecentLessons::Lesson> lessons;
        for (int i = 0; i <= n % RecentLessons::kKept; ++i)
            lessons = RecentLessons::withLesson(
                lessons, {QStringLiteral("/media/英语/第%1课/片段%2.mp3").arg(n).arg(i), i % 2 ? QStringLiteral("/media/英语/课%1.mp3").arg(i) : QString(),
                          qint64(n) * 1000 + i, qint64(n) * 900, qint64(n) * 1000});
        out = RecentLessons::toLines(lessons);
    }
    return out;
}

// Saves version n of `file` at `path` as the program does. study.ini is
// written as StudySettings::saveSpeed writes it, without reading the file
// first: each version then holds lines of its own.
inline bool save(const QString& file, const QString& path, int n)
{
    if (file == "note.txt")
        return NoteFile::save(path, noteVersion(n), nullptr);
    if (file == "lesson.lst")
        return WriteListLines(path, lines(file, n), nullptr);
    if (file == "recent.ini")
        return RecentLessons::save(path, RecentLessons::fromLines(lines(file, n)).lessons, nullptr);
    return GbLineFile::writeGbLines(path, lines(file, n), nullptr);
}

// The bytes version n leaves on disk.
inline QByteArray bytes(const QString& file, int n)
{
    QString text;
    if (file == "note.txt")
        text = noteVersion(n).replace(u'\n', QStringLiteral("\r\n"));
    else
        for (const QString& line : lines(file, n))
            text += line + QStringLiteral("\r\n");
    return QStringEncoder("GB18030")(text);
}

// The version that `content` is whole, or -1 when it is none.
inline int versionOf(const QString& file, const QByteArray& content)
{
    static const QRegularExpression number(QStringLiteral("第(\\d+)"));
    const QRegularExpressionMatch match = number.match(QStringDecoder("GB18030")(content));
    const int n = match.hasMatch() ? match.captured(1).toInt() : -1;
    return n >= 0 && content == bytes(file, n) ? n : -1;
}

} // namespace SavedVersions
