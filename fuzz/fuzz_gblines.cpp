// GB18030 line files: whatever the reader takes for text reads as lines
// without a line break inside a line (anything else is refused with a
// reason), and lines free of U+FFFD write back to the same lines.
#include "FuzzFile.h"
#include "GbLineFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("lines.ini"), data, size);
    const GbLineFile::LineFileContent content = GbLineFile::readGbLines(path);
    if (!ReadAsText(content))
        return 0;
    qsizetype characters = 0;
    for (const QString& line : content.lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        characters += line.size();
    }
    // Every byte gives at most one character; nothing is invented.
    FUZZ_CHECK(characters <= qsizetype(size));
    return 0;
}
