// special.ini: any file gives the reminders dated on a day, and every line
// whose date reads is due on that day with its own text.
#include "DateText.h"
#include "FuzzFile.h"
#include "GbLineFile.h"
#include "ReminderDates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("special.ini"), data, size);
    const GbLineFile::LineFileContent content = GbLineFile::readGbLines(path);
    if (!ReadAsText(content))
        return 0;
    const QStringList& lines = content.lines;

    FUZZ_CHECK(RemindersDue(lines, QDate(2026, 12, 12)).size() <= lines.size());
    // The first line whose date reads: one more pass over the file, not one a line.
    for (const QString& line : lines) {
        const QDate date = DateFromText(line.left(13).trimmed());
        if (!date.isValid())
            continue;
        FUZZ_CHECK(RemindersDue(lines, date).contains(line.mid(14).trimmed()));
        // What the special-date window writes for that date and text reads back the same.
        const QString text = line.mid(14).trimmed();
        FUZZ_CHECK(RemindersDue({ReminderLine(date, text)}, date) == QStringList{text});
        break;
    }
    return 0;
}
