// study.ini: any file gives a speed the player accepts; a save either
// replaces or adds the speed's line alone and reads back as saved, or leaves
// a file it could not read whole exactly as it was.
#include "FuzzFile.h"
#include "ListeningSpeed.h"
#include "StudySettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("study.ini"), data, size);
    const int speed = StudySettings::speed(path);
    FUZZ_CHECK(speed == ListeningSpeed::snapped(speed));
    const GbLineFile::LineFileContent before = GbLineFile::readGbLines(path);
    const bool text = ReadAsText(before);
    if (text)
        FUZZ_CHECK(StudySettings::speedInLines(before.lines) == speed);

    const int other = speed == ListeningSpeed::kSlowest ? speed + ListeningSpeed::kStep : speed - ListeningSpeed::kStep;
    QString error;
    if (!StudySettings::saveSpeed(path, other, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        FUZZ_CHECK(file.readAll() == QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        return 0;
    }
    FUZZ_CHECK(text);
    const GbLineFile::LineFileContent after = GbLineFile::readGbLines(path);
    FUZZ_CHECK(after.status == GbLineFile::LineFileContent::Ok);
    FUZZ_CHECK(after.lines == StudySettings::withSpeed(before.lines, other));
    FUZZ_CHECK(StudySettings::speedInLines(after.lines) == other);
    return 0;
}
