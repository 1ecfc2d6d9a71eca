#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// exam.ini in the program folder: three lines, the show flag ("1" shows the
// countdown at start-up), the exam's name and its date as DateText.
struct ExamSettings {
    QString flag;
    QString name;
    QString dateText;

    QStringList lines() const { return {flag, name, dateText}; }
};

QString ExamFilePath(const QString& appPath);

// The countdown shown on the main window, e.g. "离雅斯考试还有28天！", or
// nothing when it stays hidden: the flag is not exactly "1", a line is
// missing, or line 3 is not a date. The number is 0 on the exam day and
// negative after it.
std::optional<QString> ExamCountdownCaption(const QStringList& lines, const QDate& today);

// What the exam-date window starts from: the file's three values when it
// holds a readable date on line 3; otherwise flag "0", the name "雅斯" and
// today, so that the window always opens with usable values.
ExamSettings ExamSettingsOrDefaults(const QStringList& lines, const QDate& today);

// The name may hold at most 5 characters as the learner sees them: a Chinese
// character, or a letter with its accents, is one.
bool ExamNameFits(const QString& name);
