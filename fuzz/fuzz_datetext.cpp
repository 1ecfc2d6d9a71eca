// The short date: any text reads as a valid date or none, and a date read
// writes back as text that reads as the same date.
#include "DateText.h"
#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDate date = DateFromText(text);
    if (date.isValid()) {
        FUZZ_CHECK(date.year() >= 0 && date.year() <= 9999);
        const QString written = DateText(date);
        FUZZ_CHECK(written.size() <= 10);
        FUZZ_CHECK(DateFromText(written) == date);
    }
    // Dates from the other side: whatever QDate holds in the years a file can store.
    if (size >= 4) {
        const int year = 1 + (data[0] | data[1] << 8) % 9999;
        const QDate made(year, 1 + data[2] % 12, 1 + data[3] % 31);
        const QString written = DateText(made);
        FUZZ_CHECK(made.isValid() ? DateFromText(written) == made : written.isEmpty());
    }
    return 0;
}
