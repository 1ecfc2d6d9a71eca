// .ram lists: the input is the list's text, in a folder that also holds a
// short wav, so that entries naming it, the list itself, missing files or
// refused schemes are all met.
#include "Decoder.h"
#include "FuzzFile.h"
#include "RamFile.h"

#include <QFileInfo>

#include <vector>

namespace {

// 0.1 s of 8 kHz mono silence as a wav: the playable entry a list may name.
void writeShortWav()
{
    const int frames = 800;
    QByteArray wav("RIFF");
    auto le32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char(v >> (8 * i))); };
    auto le16 = [&](quint16 v) { wav.append(char(v)); wav.append(char(v >> 8)); };
    le32(36 + frames * 2);
    wav.append("WAVEfmt ");
    le32(16); le16(1); le16(1); le32(8000); le32(16000); le16(2); le16(16);
    wav.append("data");
    le32(frames * 2);
    wav.append(QByteArray(frames * 2, '\0'));
    WriteFuzzFile(QStringLiteral("a.wav"), reinterpret_cast<const uint8_t*>(wav.constData()), size_t(wav.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = (writeShortWav(), true);
    (void)prepared;
    const QString path = WriteFuzzFile(QStringLiteral("list.ram"), data, size);

    QStringList lines;
    QString error;
    // A file that is not a text list is refused with a reason, and nothing is opened.
    if (!RamFile::read(path, &lines, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const QString folder = QFileInfo(path).absolutePath();
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.isEmpty() && !line.startsWith(u'#'));
        // A stream address would go out to the network: the run stays on this machine.
        if (RamFile::classify(line, folder).kind == RamFile::Entry::Stream)
            return 0;
    }

    std::unique_ptr<Decoder> decoder = Decoder::openFile(path, &error);
    if (!decoder) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    std::vector<qint16> frames(4096 * 2);
    while (decoder->read(frames.data(), 4096) > 0) {
    }
    return 0;
}
