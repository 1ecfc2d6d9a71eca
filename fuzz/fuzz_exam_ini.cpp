// exam.ini: any file gives a countdown or none, and the exam-date window
// always starts from values it can show: a readable date and a flag, with the
// file's own values kept whenever its date reads.
#include "DateText.h"
#include "ExamDate.h"
#include "FuzzFile.h"
#include "GbLineFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("exam.ini"), data, size);
    const GbLineFile::LineFileContent content = GbLineFile::readGbLines(path);
    if (!ReadAsText(content))
        return 0;
    const QStringList& lines = content.lines;
    const QDate today(2026, 12, 12);

    const std::optional<QString> caption = ExamCountdownCaption(lines, today);
    if (caption) {
        FUZZ_CHECK(lines.size() >= 3 && lines.at(0) == QLatin1String("1"));
        const qint64 days = today.daysTo(DateFromText(lines.at(2)));
        FUZZ_CHECK(caption->endsWith(QStringLiteral("还有%1天！").arg(days)));
    }

    const ExamSettings settings = ExamSettingsOrDefaults(lines, today);
    FUZZ_CHECK(DateFromText(settings.dateText).isValid());
    if (lines.size() >= 3 && DateFromText(lines.at(2)).isValid())
        FUZZ_CHECK(settings.lines() == lines.mid(0, 3));
    if (lines.size() >= 2)
        ExamNameFits(lines.at(1));
    return 0;
}
