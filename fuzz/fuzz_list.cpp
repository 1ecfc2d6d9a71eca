// Voice lists: ReadListLines keeps every line as stored, LoadPlayList fills
// the player's slots without touching the unused slot 0 or any slot after
// the end marker, and refuses only a file without a line.
#include "FuzzFile.h"
#include "ListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("voices.lst"), data, size);
    const GbLineFile::LineFileContent content = ReadListLines(path);
    if (!ReadAsText(content))
        return 0;
    // The list manager's one-type rule runs over whatever a file holds.
    HasUniformType(content.lines);

    PlayListSlots playList;
    for (size_t i = 0; i < playList.size(); ++i)
        playList[i] = QStringLiteral("before %1").arg(i);
    const PlayListSlots before = playList;
    QString error;
    const bool loaded = LoadPlayList(path, playList, &error);
    FUZZ_CHECK(loaded == !content.lines.isEmpty());
    if (!loaded) {
        FUZZ_CHECK(playList == before && !error.isEmpty());
        return 0;
    }
    const qsizetype count = std::min<qsizetype>(content.lines.size(), kMaxPlayListEntries);
    FUZZ_CHECK(playList[0] == before[0]);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& entry = playList[size_t(i + 1)];
        FUZZ_CHECK(!entry.startsWith(u' ') && !entry.endsWith(u' '));
        FUZZ_CHECK(content.lines.at(i).contains(entry));
    }
    FUZZ_CHECK(playList[size_t(count + 1)] == QLatin1String("end"));
    for (size_t i = size_t(count + 2); i < playList.size(); ++i)
        FUZZ_CHECK(playList[i] == before[i]);
    return 0;
}
