#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Recordings the tests make for themselves.
namespace Fixtures {

// Writes interleaved 16-bit samples as a PCM wav file.
bool writeWav(const QString& path, int rate, int channels, const std::vector<qint16>& samples);

// Stereo frames that count up: the left sample of frame f is f (mod 65536)
// and the right one its negation, so every captured frame names its place.
std::vector<qint16> counting(qint64 frames);
// The frame number (mod 65536) a counting frame carries.
inline int countOf(const std::vector<qint16>& samples, qint64 frame)
{
    return quint16(samples[size_t(frame * 2)]);
}
// True when samples[at..] count up from `first` for `frames` frames.
bool countsUp(const std::vector<qint16>& samples, qint64 at, qint64 frames, qint64 first);

// Mono tone bursts, a new pitch every 40 ms from a fixed seed: never
// periodic, so a stretch of lossy sound can be located in it by correlation.
std::vector<qint16> toneBursts(int rate, qint64 frames, unsigned seed = 7);

// Interleaved white noise from a fixed seed, about 0.3 of full scale and
// never zero: any few frames of it are found nowhere else in it, and no
// frame of it can pass for silence.
std::vector<qint16> whiteNoise(qint64 frames, int channels, unsigned seed = 11);

// A recording decoded straight through by our Decoder, as the player's
// timeline has it (interleaved); empty when it cannot be opened.
std::vector<qint16> decodeStraight(const QString& path);

// Runs the ffmpeg command-line tool: ffmpeg -i input <args> output.
bool encode(const QString& input, const QString& output, const QStringList& args);

// The lag (within ±maxLag) at which `part` best matches `whole` starting at `at`.
// Both mono.
int bestLag(const std::vector<qint16>& whole, qint64 at, const std::vector<qint16>& part, int maxLag);

} // namespace Fixtures
