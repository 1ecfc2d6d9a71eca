#pragma once

#include <QString>
#include <QStringList>

// study.ini in the program folder: how the learner likes to study, kept
// across runs, one "key=value" a line (GB18030, CR LF). The listening speed
// is "speed", the factor with two decimals ("speed=0.80"). A save changes
// only its own key's line: lines of other keys, and lines that are no
// "key=value" at all, stay as they were and where they were.
namespace StudySettings {

QString FilePath(const QString& appPath);

// The stored listening speed in hundredths (see ListeningSpeed): normal speed
// when the file is missing or cannot be read, or holds no speed, or one that
// does not read as a number from 0.50 to 1.50; one between the steps is
// taken to the nearest step.
int speed(const QString& studyFile);
int speedInLines(const QStringList& lines);

// "0.80" for 80.
QString speedText(int percent);

// The lines with the speed's line replaced (the first, when there are several)
// or, where there is none, appended.
QStringList withSpeed(const QStringList& lines, int percent);

// Stores the speed in the file, keeping every other line. A file that is
// there but cannot be read whole (unreadable, too large, not a plain file,
// bytes that are no text) is not written over: what it holds would be lost.
// On failure returns false with a reason a learner can read in `error`.
bool saveSpeed(const QString& studyFile, int percent, QString* error);

} // namespace StudySettings
