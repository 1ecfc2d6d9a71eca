/*
 * Helpers for the audio tests: they write 16-bit PCM WAV files, generate predictable test signals
 * (counting frames, tone bursts, noise), run ffmpeg to encode, align a snippet against a longer
 * signal, and decode a whole file into memory. Each generator is deterministic for its arguments,
 * so the tests can rebuild the expected samples and compare them exactly.
 */
#include "Fixtures.h"

#include "Decoder.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace Fixtures {

bool writeWav(const QString& path, int rate, int channels, const std::vector<qint16>& samples)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Two bytes per 16-bit sample.
    const quint32 dataBytes = quint32(samples.size() * 2);
    auto u32 = [&](quint32 v) { v = qToLittleEndian(v); file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { v = qToLittleEndian(v); file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF");
    // The RIFF size counts everything after its own 8-byte header: 36 header bytes plus the data.
    u32(36 + dataBytes);
    file.write("WAVEfmt ");
    // A 16-byte fmt chunk with format 1, which is plain PCM.
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    // Byte rate, then block align: bytes per second, then bytes per frame at 2 per channel.
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    file.write("data");
    u32(dataBytes);
    // Each sample's bit pattern is written as a little-endian 16-bit value.
    for (qint16 s : samples)
        u16(quint16(s));
    // Write failures are only checked here, through the file's error state.
    return file.error() == QFile::NoError;
}

std::vector<qint16> counting(qint64 frames)
{
    std::vector<qint16> out(size_t(frames * 2));
    for (qint64 f = 0; f < frames; ++f) {
        // The left channel holds the frame number modulo 65536 as a bit pattern, and the right
        // channel its negation.
        out[size_t(f * 2)] = qint16(quint16(f));
        out[size_t(f * 2 + 1)] = qint16(-qint16(quint16(f)));
    }
    return out;
}

bool countsUp(const std::vector<qint16>& samples, qint64 at, qint64 frames, qint64 first)
{
    // A range that runs past the samples fails rather than being read.
    if (qint64(samples.size()) < (at + frames) * 2)
        return false;
    for (qint64 i = 0; i < frames; ++i)
        if (countOf(samples, at + i) != int(quint16(first + i)))
            return false;
    return true;
}

std::vector<qint16> toneBursts(int rate, qint64 frames, unsigned seed)
{
    // One channel: the result has one sample per frame.
    std::vector<qint16> out(static_cast<size_t>(frames));
    unsigned state = seed;
    double phase = 0;
    double freq = 440;
    // A new pitch every 40 ms, from a linear congruential generator seeded by seed.
    const qint64 burst = rate / 25;
    for (qint64 i = 0; i < frames; ++i) {
        if (i % burst == 0) {
            state = state * 1103515245u + 12345u;
            // Pitch lies between 200 and 2999 Hz; the rate/2.5 cap only lowers it for rates under
            // 7500 Hz.
            freq = std::min(200.0 + (state >> 8) % 2800, rate / 2.5);
        }
        // The phase carries on across bursts, so a pitch change makes no jump in the wave.
        phase += 2 * M_PI * freq / rate;
        // The peak is at most 9000 + 3000 = 12000.
        out[size_t(i)] = qint16(9000 * std::sin(phase) + 3000 * std::sin(phase * 2.7));
    }
    return out;
}

std::vector<qint16> whiteNoise(qint64 frames, int channels, unsigned seed)
{
    constexpr int Amplitude = 9830;
    std::vector<qint16> out(size_t(frames * channels));
    quint64 state = 0x2545F4914F6CDD1Dull ^ seed;
    for (qint16& sample : out) {
        // xorshift64*: the same noise on every platform and compiler
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // Values fall in [-9830, 9829].
        const int value = int((state * 0x2545F4914F6CDD1Dull) >> 33) % (2 * Amplitude) - Amplitude;
        // No sample is ever zero: a zero becomes the full amplitude.
        sample = qint16(value == 0 ? Amplitude : value);
    }
    return out;
}

bool encode(const QString& input, const QString& output, const QStringList& args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-v", "error", "-y", "-i", input} + args + QStringList{output});
    // Waits up to 60 s; success needs a normal exit with code 0. A process that fails to start
    // also fails here.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

int bestLag(const std::vector<qint16>& whole, qint64 at, const std::vector<qint16>& part, int maxLag)
{
    double best = -1;
    int bestLag = 0;
    // The score is the dot product divided by the energy of the matched stretch of whole, so
    // loudness there does not decide it. Samples outside whole count as 0. On a tie, the most
    // negative lag wins.
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double dot = 0, energy = 0;
        for (size_t i = 0; i < part.size(); ++i) {
            const qint64 j = at + lag + qint64(i);
            const double w = j >= 0 && j < qint64(whole.size()) ? whole[size_t(j)] : 0;
            dot += w * part[i];
            energy += w * w;
        }
        const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    return bestLag;
}

// Returns an empty vector when the file cannot be opened; the error text is dropped.
std::vector<qint16> decodeStraight(const QString& path)
{
    QString error;
    auto decoder = Decoder::openFile(path, &error);
    std::vector<qint16> all;
    if (!decoder)
        return all;
    const int channels = decoder->format().channels;
    std::vector<qint16> chunk(size_t(8192 * channels));
    // read's count is taken as frames, so got * channels samples are appended; reading stops when
    // it returns 0.
    while (qint64 got = decoder->read(chunk.data(), 8192))
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * channels);
    return all;
}

} // namespace Fixtures
