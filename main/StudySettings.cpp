#include "StudySettings.h"

#include "FilesLog.h"
#include "GbLineFile.h"
#include "ListeningSpeed.h"
#include "TrimSpaces.h"

#include <QDir>
#include <QLocale>

#include <cmath>
#include <optional>

namespace StudySettings {

namespace {

const QString kSpeedKey = QStringLiteral("speed");
const QString kPauseKey = QStringLiteral("pause");
const QString kPassesKey = QStringLiteral("passes");
const QString kMarksKey = QStringLiteral("marks_in_pauses");

// The value on a "key=value" line of this key, spaces around either trimmed;
// nothing for a line of another key or no such line at all.
std::optional<QString> valueOf(const QString& line, const QString& key)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0 || TrimSpaces(line.left(equals)) != key)
        return std::nullopt;
    return TrimSpaces(line.mid(equals + 1));
}

qsizetype lineOf(const QStringList& lines, const QString& key)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (valueOf(lines.at(i), key))
            return i;
    return -1;
}

qsizetype speedLine(const QStringList& lines) { return lineOf(lines, kSpeedKey); }

std::optional<QString> storedValue(const QStringList& lines, const QString& key)
{
    const qsizetype at = lineOf(lines, key);
    return at < 0 ? std::nullopt : valueOf(lines.at(at), key);
}

QStringList withValue(const QStringList& lines, const QString& key, const QString& value)
{
    const QString line = key + u'=' + value;
    QStringList out = lines;
    if (const qsizetype at = lineOf(lines, key); at >= 0)
        out[at] = line;
    else
        out.append(line);
    return out;
}

// Writes `lines` over the file read as `file`, unless that would lose what it held.
bool saveLines(const QString& studyFile, const GbLineFile::LineFileContent& file, const QStringList& lines, QString* error)
{
    QString refusal;
    if (file.status == GbLineFile::LineFileContent::Failed)
        refusal = file.error;
    // The reader puts U+FFFD for bytes that are no text in any of its
    // encodings; written back, those bytes would be gone.
    else if (file.lines.join(QString()).contains(QChar::ReplacementCharacter))
        refusal = QStringLiteral("文件中有无法识别的内容");
    // Text read in another encoding may not survive GB18030: saved, the
    // file would read otherwise, or not at all.
    else if (!GbLineFile::readsBackAs(lines))
        refusal = QStringLiteral("文件中有无法原样保存的内容");
    if (!refusal.isEmpty()) {
        qCWarning(filesLog).noquote()
            << QStringLiteral("the settings are not saved in %1, so as not to lose what it holds; the learner is told: %2")
                   .arg(studyFile, refusal);
        if (error)
            *error = refusal + QStringLiteral("，为免覆盖其中的设置，不写入");
        return false;
    }
    return GbLineFile::writeGbLines(studyFile, lines, error);
}

} // namespace

QString FilePath(const QString& appPath)
{
    return QDir(appPath).filePath(QStringLiteral("study.ini"));
}

int speed(const QString& studyFile)
{
    // A file that cannot be read is logged by the reader; playing goes on at normal speed.
    return speedInLines(GbLineFile::readGbLines(studyFile).lines);
}

int speedInLines(const QStringList& lines)
{
    const qsizetype at = speedLine(lines);
    if (at < 0)
        return ListeningSpeed::kNormal;
    bool isNumber = false;
    const double hundredths = QLocale::c().toDouble(*valueOf(lines.at(at), kSpeedKey), &isNumber) * 100;
    // Written so that NaN fails it too.
    if (!isNumber || !(hundredths >= ListeningSpeed::kSlowest && hundredths <= ListeningSpeed::kFastest))
        return ListeningSpeed::kNormal;
    return ListeningSpeed::snapped(qRound(hundredths));
}

QString speedText(int percent)
{
    // From the whole hundredths, so that no rounding of a double shows.
    return QStringLiteral("%1.%2").arg(percent / 100).arg(percent % 100, 2, 10, QLatin1Char('0'));
}

QStringList withSpeed(const QStringList& lines, int percent)
{
    return withValue(lines, kSpeedKey, speedText(percent));
}

bool saveSpeed(const QString& studyFile, int percent, QString* error)
{
    // Read again at every save: the other keys are kept as they are now on disk.
    const GbLineFile::LineFileContent file = GbLineFile::readGbLines(studyFile);
    return saveLines(studyFile, file, withSpeed(file.lines, percent), error);
}

RepeatChoices repeatChoices(const QString& studyFile)
{
    return repeatChoicesInLines(GbLineFile::readGbLines(studyFile).lines);
}

RepeatChoices repeatChoicesInLines(const QStringList& lines)
{
    RepeatChoices choices;
    bool isNumber = false;
    if (const auto pause = storedValue(lines, kPauseKey)) {
        const double ms = QLocale::c().toDouble(*pause, &isNumber) * 1000;
        // Only whole steps from one step to the longest: anything else is no pause.
        if (isNumber && ms >= RepeatChoices::kPauseStepMs && ms <= RepeatChoices::kLongestPauseMs
            && qRound(ms) % RepeatChoices::kPauseStepMs == 0 && std::abs(ms - qRound(ms)) < 1e-6)
            choices.pauseMs = qRound(ms);
    }
    if (const auto passes = storedValue(lines, kPassesKey)) {
        const int count = passes->toInt(&isNumber);
        if (isNumber && count >= 1 && count <= RepeatChoices::kMostPasses)
            choices.passes = count;
    }
    if (const auto marks = storedValue(lines, kMarksKey))
        choices.marksInPauses = *marks == QLatin1String("1");
    return choices;
}

bool saveAll(const QString& studyFile, int percent, const RepeatChoices& choices, QString* error)
{
    const GbLineFile::LineFileContent file = GbLineFile::readGbLines(studyFile);
    QStringList lines = withSpeed(file.lines, percent);
    lines = withValue(lines, kPauseKey,
                      choices.pauseMs > 0
                          ? QStringLiteral("%1.%2").arg(choices.pauseMs / 1000).arg(choices.pauseMs % 1000 / 100)
                          : QStringLiteral("0"));
    lines = withValue(lines, kPassesKey, QString::number(choices.passes));
    lines = withValue(lines, kMarksKey, choices.marksInPauses ? QStringLiteral("1") : QStringLiteral("0"));
    return saveLines(studyFile, file, lines, error);
}

} // namespace StudySettings
