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

// How passes of a repeated stretch follow each other, kept as "pause" (the
// silence between passes in seconds, 0 for none, "pause=1.5"), "passes"
// (how many passes before play goes on by itself, 0 for no limit) and
// "marks_in_pauses" (1 when a mark moves into the nearest pause of speech).
// A value that is missing or does not read as one of the allowed ones is
// the default, which repeats as the player always has.
struct RepeatChoices {
    static constexpr int kPauseStepMs = 500;
    static constexpr int kLongestPauseMs = 5000;
    static constexpr int kMostPasses = 20;
    int pauseMs = 0;
    int passes = 0;
    bool marksInPauses = false;
    bool operator==(const RepeatChoices&) const = default;
};
RepeatChoices repeatChoices(const QString& studyFile);
RepeatChoices repeatChoicesInLines(const QStringList& lines);

// Stores the speed and the repeat choices together, as saveSpeed does.
bool saveAll(const QString& studyFile, int percent, const RepeatChoices& choices, QString* error);

// Stores the speed in the file, keeping every other line. A file that is
// there but cannot be read whole (unreadable, too large, not a plain file,
// bytes that are no text) is not written over: what it holds would be lost.
// On failure returns false with a reason a learner can read in `error`.
bool saveSpeed(const QString& studyFile, int percent, QString* error);

} // namespace StudySettings
