// Recordings: open, decode, seek to three places the input names, decode
// again. The first byte picks the file's suffix (wav, mp3, rm, ra), the
// next six bytes the three seek targets; the rest is the file.
#include "Decoder.h"
#include "FuzzFile.h"

#include <vector>

namespace {

// Enough to pass the first packets after a seek and reach the end of any
// seed; a longer decode only repeats the same paths and slows the run.
constexpr qint64 kFramesPerPass = 1 << 18;

void decodeSome(Decoder& decoder)
{
    std::vector<qint16> frames(4096 * 2);
    qint64 total = 0;
    while (total < kFramesPerPass) {
        const qint64 got = decoder.read(frames.data(), 4096);
        FUZZ_CHECK(got >= 0 && got <= 4096);
        if (got == 0)
            break;
        total += got;
    }
    FUZZ_CHECK(decoder.length() >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    static const char* const suffixes[] = {"wav", "mp3", "rm", "ra"};
    const QString name = QStringLiteral("recording.") + QLatin1String(suffixes[data[0] % 4]);
    qint64 targets[3];
    for (int i = 0; i < 3; ++i)
        targets[i] = qint64(data[1 + 2 * i] | data[2 + 2 * i] << 8) * 4;
    const QString path = WriteFuzzFile(name, data + 7, size - 7);

    QString error;
    std::unique_ptr<Decoder> decoder = Decoder::openFile(path, &error);
    if (!decoder) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(decoder->format().sampleRate > 0);
    FUZZ_CHECK(decoder->format().channels == 1 || decoder->format().channels == 2);
    decodeSome(*decoder);
    for (qint64 target : targets) {
        if (!decoder->seek(target))
            continue;
        FUZZ_CHECK(decoder->position() <= target);
        decodeSome(*decoder);
    }
    return 0;
}
