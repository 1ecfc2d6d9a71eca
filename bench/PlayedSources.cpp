/*
 * Decodes a whole recording into interleaved 16-bit stereo samples, either through our Decoder or
 * by running mpv with its pcm output into a raw file and reading that file back. Any failure
 * throws BenchFailure.
 */
#include "PlayedSources.h"

#include "Decoder.h"

#include <QFile>
#include <QProcess>

#include <cstring>

namespace PlayedSources {

const QStringList kMpvFormat = {"--no-config", "--no-video", "--really-quiet", "--audio-format=s16",
                                "--audio-samplerate=44100", "--audio-channels=stereo"};

std::vector<qint16> ours(const QString& path)
{
    QString error;
    auto decoder = Decoder::openFile(path, &error);
    if (!decoder)
        throw BenchFailure{error};
    std::vector<qint16> all;
    // Room for 8192 frames of two channels; each read copies got × 2 samples.
    std::vector<qint16> chunk(8192 * 2);
    while (qint64 got = decoder->read(chunk.data(), 8192))
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * 2);
    return all;
}

std::vector<qint16> mpv(const QString& path, const QString& raw)
{
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::ForwardedChannels);
    // With no wave header the file is nothing but samples, read straight into the vector; mpv's
    // own output goes to ours.
    mpv.start(QStringLiteral("mpv"), kMpvFormat + QStringList{"--ao=pcm", "--ao-pcm-waveheader=no",
                                                               "--ao-pcm-file=" + raw, path});
    // Up to 60 seconds is allowed; a timeout or a nonzero exit ends the run.
    if (!mpv.waitForFinished(60000) || mpv.exitCode() != 0)
        throw BenchFailure{QStringLiteral("mpv could not decode %1").arg(path)};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        throw BenchFailure{QStringLiteral("mpv wrote no %1").arg(raw)};
    const QByteArray bytes = file.readAll();
    // A trailing odd byte is dropped by the division.
    std::vector<qint16> samples(size_t(bytes.size() / 2));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

} // namespace PlayedSources
