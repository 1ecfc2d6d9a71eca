#pragma once

#include "AudioFormat.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
class PacketIndex;

// One recording, decoded on demand into interleaved 16-bit frames on its own
// timeline: frame 0 is the first sound of the recording, with the encoder's
// delay and padding removed, so that a millisecond means the same sound in a
// wav and in the mp3 made from it.
//
// Seeks are exact: the decoder restarts a little before the target so that
// its state is warm, and drops everything before the target frame; what
// follows is bit for bit what a straight decode from the start gives.
//
// Not thread-safe, except length() and format(), which may be read from any
// thread. A decoder is opened, and its first sound decoded, on the window's
// thread; Playback's command queue then hands it to the audio thread, which
// alone reads and seeks from then on, while the window's thread still reads
// its length and format.
class PausesInSpeech;

class Decoder {
public:
    // Opens a local recording, or the first playable entry of a .ram list.
    // On failure returns null with a reason in plain Chinese words.
    static std::unique_ptr<Decoder> openFile(const QString& path, QString* error);
    // Opens one address: a local path, or, when `allowStreams`, an http(s) or rtsp address.
    static std::unique_ptr<Decoder> openAddress(const QString& address, bool allowStreams, QString* error);

    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    const AudioFormat& format() const { return m_format; }
    // Frames in the recording: exact once known (a wav at once, an indexed
    // file once its index is complete, any file once decoded to its end),
    // the container's estimate before that, 0 when nothing is known.
    qint64 length() const;
    bool isLengthExact() const;

    // The timeline frame that read() returns next.
    qint64 position() const { return m_position; }
    // Moves to `frame` exactly (clamped to 0). False when the input cannot seek.
    bool seek(qint64 frame);
    // Up to `maxFrames` frames into `out`; 0 at the end of the recording.
    qint64 read(qint16* out, qint64 maxFrames);

    // Set when decoding gave up on a damaged file.
    const QString& errorText() const { return m_error; }

    // The level of what was decoded so far, for finding pauses in speech;
    // any thread may ask it.
    const PausesInSpeech& pauses() const { return *m_pauses; }

private:
    Decoder() = default;
    bool init(const QString& url, const QString& formats, const QString& protocols, QString* error);
    // A fresh codec context: 0, or FFmpeg's error code.
    int resetCodec();
    bool fill();
    void giveUp(int lastError);
    bool preparePacket();
    // Where a decoded frame's sound lies on the timeline: [start, end).
    struct Span {
        qint64 start;
        qint64 end;
    };
    // Takes a decoded frame: the part of it from the sought frame on is buffered, converted.
    void accept(AVFrame* frame);
    Span placeFrame(const AVFrame& frame);
    bool followFrameFormat(const AVFrame& frame);
    int rebuildConverter(const AVFrame& frame, int inChannels);
    int convert(const AVFrame& frame);
    void keepConverted(const Span& span, qint64 from, int got);
    void reachEnd();
    bool seekIndexed(qint64 target);
    bool seekByTimestamp(qint64 target);
    void restartDecoding(qint64 target);
    qint64 bufferedFrames() const;

    // Unless said otherwise, a field is touched only by the thread that
    // decodes: the window's thread in init(), then the audio thread.
    AVFormatContext* m_fc = nullptr;
    AVCodecContext* m_cc = nullptr;
    SwrContext* m_swr = nullptr;
    int m_swrFormat = -1; // what m_swr converts from
    int m_swrRate = 0;
    int m_swrChannels = 0;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_frame = nullptr;
    int m_si = -1;
    // Any thread reads it: written once in init(), before anyone else has the decoder.
    AudioFormat m_format;
    bool m_pcm = false;

    // Packet-indexed timeline (mp3 and RealAudio): raw sample counts.
    // The pointer is set once in init(); the index locks itself, and length() asks it from any thread.
    std::unique_ptr<PacketIndex> m_index;
    // Raw samples before timeline frame 0: set by the first packet, in init(), and
    // fixed from then on, so length() reads it from any thread.
    qint64 m_skipStart = -1;
    qint64 m_codecDelay = 0;
    qint64 m_preroll = 0;
    qint64 m_packetHeaderBytes = 0;
    bool m_awaitKnownPacket = false;
    qint64 m_packetRaw = -1; // raw start of the packet just sent, -1 = unknown
    qint64 m_packetPadding = 0;
    qint64 m_runningRaw = 0;

    // Timestamped timeline (every other format).
    qint64 m_startSamples = 0;
    qint64 m_nextStart = 0;
    qint64 m_firstStartAfterSeek = -1;

    std::vector<qint16> m_buffer;
    std::vector<qint16> m_converted;
    qint64 m_bufferOffset = 0; // frames already read from m_buffer
    qint64 m_bufferStart = 0;  // timeline frame of m_buffer[0]
    std::unique_ptr<PausesInSpeech> m_pauses; // made in init(), with the format
    qint64 m_position = 0;
    qint64 m_dropUntil = 0;
    qint64 m_lastEnd = 0;
    bool m_draining = false;
    bool m_ended = false;
    int m_failuresInRow = 0;
    int m_lastAvError = 0; // FFmpeg's last error while decoding, for the log
    QString m_error;

    qint64 m_estimatedLength = 0; // written once in init(); length() reads it from any thread
    // Written by the decoding thread once the length is known, read by length() from any thread.
    std::atomic<qint64> m_exactLength{-1};
};
