// Voice lists: ReadListLines keeps every line as stored, LoadPlayList takes
// at most 14 entries, each a line trimmed of spaces, and refuses only a file
// without a line, leaving the entries it was given as they were.
#include "FuzzFile.h"
#include "ListFile.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("voices.lst"), data, size);
    const GbLineFile::LineFileContent content = ReadListLines(path);
    if (!ReadAsText(content))
        return 0;
    // The list manager's one-type rule runs over whatever a file holds.
    HasUniformType(content.lines);

    QStringList entries{QStringLiteral("before")};
    QString error;
    const bool loaded = LoadPlayList(path, &entries, &error);
    FUZZ_CHECK(loaded == !content.lines.isEmpty());
    if (!loaded) {
        FUZZ_CHECK(entries == QStringList{QStringLiteral("before")} && !error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(entries.size() == std::min<qsizetype>(content.lines.size(), kMaxPlayListEntries));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        FUZZ_CHECK(!entry.startsWith(u' ') && !entry.endsWith(u' '));
        FUZZ_CHECK(content.lines.at(i).contains(entry));
    }
    return 0;
}
