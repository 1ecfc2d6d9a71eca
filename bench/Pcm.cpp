/*
 * Loads sound into a Pcm in one of three ways: by walking a wav file's chunks, by reading a
 * Decoder from frame 0 to its end, or by copying what a capture output recorded.
 */
#include "Pcm.h"

#include "CaptureOutput.h"
#include "Decoder.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

bool readWav(const QString& path, Pcm* pcm, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const char* d = bytes.constData();
    if (bytes.size() < 12 || memcmp(d, "RIFF", 4) || memcmp(d + 8, "WAVE", 4)) {
        *error = QStringLiteral("not a wav file");
        return false;
    }
    bool haveFormat = false;
    qint64 at = 12;
    while (at + 8 <= bytes.size()) {
        // Each chunk is an 8-byte header, a four-letter id and a little-endian size, followed by
        // its body.
        const qint64 size = qFromLittleEndian<quint32>(d + at + 4);
        const char* body = d + at + 8;
        if (!memcmp(d + at, "fmt ", 4) && size >= 16) {
            const int tag = qFromLittleEndian<quint16>(body);
            const int bits = qFromLittleEndian<quint16>(body + 14);
            // Tag 1 is plain PCM and 0xFFFE the extensible form; either is taken only with 16 bits
            // a sample.
            if ((tag != 1 && tag != 0xFFFE) || bits != 16) {
                *error = QStringLiteral("not 16-bit PCM");
                return false;
            }
            pcm->channels = qFromLittleEndian<quint16>(body + 2);
            pcm->rate = int(qFromLittleEndian<quint32>(body + 4));
            haveFormat = true;
        } else if (!memcmp(d + at, "data", 4) && haveFormat) {
            // A writer that was cut short leaves the size unset: take what is there.
            const qint64 available = bytes.size() - (at + 8);
            const qint64 frameBytes = 2 * pcm->channels;
            // Trimmed to whole frames: in stereo a frame is 4 bytes, so 1003 bytes available give
            // 1000.
            const qint64 take = (size == 0 || size > available ? available : size) / frameBytes * frameBytes;
            pcm->samples.resize(size_t(take / 2));
            memcpy(pcm->samples.data(), body, size_t(take));
            for (qint16& s : pcm->samples)
                s = qFromLittleEndian(s);
            return true;
        }
        // Chunk bodies are padded to an even length: a size of 7 moves on 8 + 7 + 1 = 16 bytes.
        at += 8 + size + (size & 1);
    }
    *error = QStringLiteral("no sound data");
    return false;
}

bool decodeStraight(const QString& path, Pcm* pcm, QString* error)
{
    std::unique_ptr<Decoder> decoder = Decoder::openFile(path, error);
    if (!decoder)
        return false;
    pcm->rate = decoder->format().sampleRate;
    pcm->channels = decoder->format().channels;
    pcm->samples.clear();
    std::vector<qint16> chunk(size_t(8192 * pcm->channels));
    while (const qint64 got = decoder->read(chunk.data(), 8192))
        pcm->samples.insert(pcm->samples.end(), chunk.begin(), chunk.begin() + got * pcm->channels);
    // read() returns 0 both at the end and on failure; the error text tells the two apart.
    if (!decoder->errorText().isEmpty()) {
        *error = decoder->errorText();
        return false;
    }
    return true;
}

Pcm capturedPcm(const CaptureRecording& recording)
{
    Pcm pcm;
    pcm.rate = recording.format().sampleRate;
    pcm.channels = recording.format().channels;
    pcm.samples = recording.samples();
    return pcm;
}
