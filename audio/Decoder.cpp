#include "Decoder.h"

#include "AudioLog.h"
#include "FFmpegOpen.h"
#include "PacketIndex.h"
#include "PausesInSpeech.h"
#include "RamFile.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kTimestampPreroll = 8192;
// A file whose packets fail to decode this many times in a row is given up.
constexpr int kMaxFailuresInRow = 64;

bool usesPacketIndex(const AVFormatContext* fc, AVCodecID codec)
{
    const bool container = !strcmp(fc->iformat->name, "mp3") || !strcmp(fc->iformat->name, "rm");
    switch (codec) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_RA_144:
    case AV_CODEC_ID_RA_288:
        return container;
    default:
        return false;
    }
}

// Samples of delay the decoder adds in front of the sound, not signalled by the file.
qint64 codecDelay(AVCodecID codec)
{
    return codec == AV_CODEC_ID_RA_144 ? 160 : 0;
}

// How far before a seek target decoding restarts, so that the decoder's state,
// and thus every sample from the target on, is identical to a straight
// decode. An mp3 frame borrows up to 511 bytes from the frames before it and
// overlaps its neighbour: a few frames do. The RealAudio decoders are
// recursive filters whose state settles only slowly, but they are cheap.
qint64 prerollSamples(AVCodecID codec, int rate)
{
    switch (codec) {
    case AV_CODEC_ID_RA_144:
    case AV_CODEC_ID_RA_288:
        return qint64(rate) * 2;
    default:
        return 8 * 1152;
    }
}

} // namespace

std::unique_ptr<Decoder> Decoder::openFile(const QString& path, QString* error)
{
    if (!path.endsWith(QLatin1String(".ram"), Qt::CaseInsensitive))
        return openAddress(path, false, error);

    QStringList lines;
    if (!RamFile::read(path, &lines, error))
        return nullptr;
    QString firstReason;
    const QString folder = QFileInfo(path).absolutePath();
    for (const QString& line : lines) {
        const RamFile::Entry entry = RamFile::classify(line, folder);
        // A line of a damaged list may be thousands of characters: the message names its start.
        const QString shown = line.size() > 120 ? line.left(120) + QStringLiteral("…") : line;
        QString reason;
        if (entry.kind == RamFile::Entry::Unsupported) {
            reason = QStringLiteral("不支持的地址 %1").arg(shown);
        } else if (entry.address.endsWith(QLatin1String(".ram"), Qt::CaseInsensitive)) {
            reason = QStringLiteral("列表不能再指向列表 %1").arg(shown);
        } else {
            auto decoder = openAddress(entry.address, entry.kind == RamFile::Entry::Stream, &reason);
            if (decoder)
                return decoder;
            reason = QStringLiteral("%1: %2").arg(shown, reason);
        }
        if (firstReason.isEmpty())
            firstReason = reason;
    }
    *error = lines.isEmpty() ? QStringLiteral("列表是空的")
                             : QStringLiteral("列表中没有可以播放的声音 (%1)").arg(firstReason);
    return nullptr;
}

std::unique_ptr<Decoder> Decoder::openAddress(const QString& address, bool allowStreams, QString* error)
{
    QString url;
    QString formats = QString::fromLatin1(FFmpegOpen::kAudioFormats);
    QString protocols = QString::fromLatin1(FFmpegOpen::kLocalProtocols);
    if (RamFile::classify(address, QString()).kind == RamFile::Entry::Stream && allowStreams) {
        url = address;
        formats += QLatin1String(FFmpegOpen::kStreamFormats);
        protocols = QString::fromLatin1(FFmpegOpen::kStreamProtocols);
    } else {
        const QFileInfo info(address);
        if (!info.exists()) {
            *error = QStringLiteral("文件不存在");
            return nullptr;
        }
        if (info.isDir()) {
            *error = QStringLiteral("这是一个文件夹,不是声音文件");
            return nullptr;
        }
        // A named pipe or a device would keep the open waiting, or never end.
        if (!info.isFile()) {
            *error = QStringLiteral("这不是普通文件,不是声音文件");
            return nullptr;
        }
        if (info.size() == 0) {
            *error = QStringLiteral("文件是空的");
            return nullptr;
        }
        // The "file:" prefix keeps FFmpeg from reading any part of a name as a protocol.
        url = QStringLiteral("file:") + info.absoluteFilePath();
    }
    std::unique_ptr<Decoder> decoder(new Decoder);
    if (!decoder->init(url, formats, protocols, error))
        return nullptr;
    return decoder;
}

Decoder::~Decoder()
{
    m_index.reset();
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_pkt);
    avcodec_free_context(&m_cc);
    avformat_close_input(&m_fc);
}

int Decoder::resetCodec()
{
    avcodec_free_context(&m_cc);
    const AVStream* st = m_fc->streams[m_si];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    m_cc = avcodec_alloc_context3(codec);
    if (!m_cc)
        return AVERROR(ENOMEM);
    const int rc = avcodec_parameters_to_context(m_cc, st->codecpar);
    if (rc < 0)
        return rc;
    m_cc->pkt_timebase = st->time_base;
    return avcodec_open2(m_cc, codec, nullptr);
}

bool Decoder::init(const QString& url, const QString& formats, const QString& protocols, QString* error)
{
    if (!openInput(url, formats, protocols, &m_fc, &m_si, error))
        return false;
    AVStream* st = m_fc->streams[m_si];
    if (const int rc = resetCodec(); rc < 0) {
        *error = QStringLiteral("不支持这种声音编码");
        logFFmpegFailure(QStringLiteral("no decoder for %1 in %2").arg(avcodec_get_name(st->codecpar->codec_id), url),
                         rc, *error);
        return false;
    }
    m_pkt = av_packet_alloc();
    m_frame = av_frame_alloc();
    const int rate = st->codecpar->sample_rate;
    m_format = {rate, std::min(st->codecpar->ch_layout.nb_channels, 2)};
    m_pauses = std::make_unique<PausesInSpeech>(rate);
    const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id);
    m_pcm = desc && !strncmp(desc->name, "pcm_", 4);

    const AVRational samples{1, rate};
    qint64 containerLength = 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        containerLength = av_rescale_q(st->duration, st->time_base, samples);
    else if (m_fc->duration != AV_NOPTS_VALUE && m_fc->duration > 0)
        containerLength = av_rescale_q(m_fc->duration, AV_TIME_BASE_Q, samples);

    if (usesPacketIndex(m_fc, st->codecpar->codec_id) && (m_fc->pb && (m_fc->pb->seekable & AVIO_SEEKABLE_NORMAL))) {
        m_index = std::make_unique<PacketIndex>(url, formats, protocols);
        m_codecDelay = codecDelay(st->codecpar->codec_id);
        m_preroll = prerollSamples(st->codecpar->codec_id, rate);
        // RealMedia reports a packet at its data; its 12-byte header comes before.
        m_packetHeaderBytes = !strcmp(m_fc->iformat->name, "rm") ? 12 : 0;
        // The first packet says how many samples the encoder put in front.
        m_skipStart = -1;
    } else {
        if (st->start_time != AV_NOPTS_VALUE)
            m_startSamples = av_rescale_q(st->start_time, st->time_base, samples);
        if (m_pcm && containerLength > 0)
            m_exactLength = containerLength;
    }

    // Decode the first sound now: a file that opens but holds nothing
    // playable is reported here rather than played as silence.
    if (!fill()) {
        *error = m_error.isEmpty() ? QStringLiteral("文件中没有可以播放的声音") : m_error;
        logFFmpegFailure(QStringLiteral("nothing decoded from %1").arg(url), m_lastAvError, *error);
        return false;
    }
    if (m_index)
        m_estimatedLength = std::max<qint64>(0, containerLength - m_skipStart);
    else
        m_estimatedLength = containerLength;
    return true;
}

qint64 Decoder::length() const
{
    const qint64 exact = m_exactLength.load();
    if (exact >= 0)
        return exact;
    if (m_index && m_index->isDone() && !m_index->failed())
        return std::max<qint64>(0, m_index->totalRaw() - m_index->endPadding() - m_skipStart);
    return m_estimatedLength;
}

bool Decoder::isLengthExact() const
{
    return m_exactLength.load() >= 0 || (m_index && m_index->isDone() && !m_index->failed());
}

qint64 Decoder::bufferedFrames() const
{
    return qint64(m_buffer.size()) / m_format.channels - m_bufferOffset;
}

qint64 Decoder::read(qint16* out, qint64 maxFrames)
{
    const qint64 from = m_position;
    qint64 done = 0;
    while (done < maxFrames) {
        if (bufferedFrames() == 0 && !fill())
            break;
        const qint64 take = std::min(maxFrames - done, bufferedFrames());
        std::memcpy(out + done * m_format.channels, m_buffer.data() + m_bufferOffset * m_format.channels,
                    size_t(take * m_format.bytesPerFrame()));
        m_bufferOffset += take;
        done += take;
        m_position = m_bufferStart + m_bufferOffset;
    }
    if (m_pauses)
        m_pauses->add(from, out, done, m_format.channels);
    return done;
}

// Decodes until frames are buffered; false at the end of the recording.
bool Decoder::fill()
{
    while (bufferedFrames() == 0) {
        if (m_ended)
            return false;
        int rc = avcodec_receive_frame(m_cc, m_frame);
        if (rc == 0) {
            m_failuresInRow = 0;
            accept(m_frame);
            av_frame_unref(m_frame);
            continue;
        }
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && m_draining)) {
            reachEnd();
            return false;
        }
        if (rc != AVERROR(EAGAIN)) {
            m_lastAvError = rc;
            if (++m_failuresInRow > kMaxFailuresInRow) {
                giveUp(rc);
                return false;
            }
            continue;
        }
        rc = av_read_frame(m_fc, m_pkt);
        if (rc < 0) {
            m_lastAvError = rc;
            // The end of the file, or a read error in a truncated one: play what was decoded.
            avcodec_send_packet(m_cc, nullptr);
            m_draining = true;
            continue;
        }
        if (m_pkt->stream_index != m_si || !preparePacket()) {
            av_packet_unref(m_pkt);
            continue;
        }
        rc = avcodec_send_packet(m_cc, m_pkt);
        av_packet_unref(m_pkt);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            m_lastAvError = rc;
            if (++m_failuresInRow > kMaxFailuresInRow) {
                giveUp(rc);
                return false;
            }
        }
    }
    return true;
}

// Too many packets in a row failed to decode: the file is damaged past playing.
void Decoder::giveUp(int lastError)
{
    m_error = QStringLiteral("文件已损坏,无法解码");
    logFFmpegFailure(QStringLiteral("%1 packets in a row failed to decode").arg(m_failuresInRow), lastError, m_error);
    reachEnd();
}

// Notes where the packet's sound lies on the raw timeline and takes the
// encoder's delay and padding out of FFmpeg's hands: the decoder would honour
// them only on the packets the demuxer marks, which after a byte seek it does
// not. False for a packet that is not to be decoded.
bool Decoder::preparePacket()
{
    if (!m_index)
        return true;
    size_t size = 0;
    uint8_t* skip = av_packet_get_side_data(m_pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (m_skipStart < 0) {
        m_skipStart = (skip && size >= 4 ? AV_RL32(skip) : 0) + m_codecDelay;
        m_packetRaw = 0;
    } else {
        m_packetRaw = m_index->rawAtPos(m_pkt->pos);
    }
    if (m_awaitKnownPacket) {
        // After a byte seek, decoding starts only at a packet whose place on the timeline is known.
        if (m_packetRaw < 0)
            return false;
        m_awaitKnownPacket = false;
    }
    m_packetPadding = skip && size >= 8 ? AV_RL32(skip + 4) : 0;
    if (skip)
        av_packet_shrink_side_data(m_pkt, AV_PKT_DATA_SKIP_SAMPLES, 0);
    return true;
}

void Decoder::accept(AVFrame* frame)
{
    const Span span = placeFrame(*frame);
    if (m_firstStartAfterSeek < 0)
        m_firstStartAfterSeek = span.start;
    // Sound before the sought frame was decoded only to warm the decoder up.
    const qint64 from = std::max(span.start, m_dropUntil);
    if (from >= span.end) {
        m_lastEnd = std::max(m_lastEnd, span.end);
        return;
    }
    if (!followFrameFormat(*frame))
        return;
    const int got = convert(*frame);
    if (got > 0)
        keepConverted(span, from, got);
}

// Where the frame's sound lies on the timeline, and moves the count of where
// the next frame starts on past it.
Decoder::Span Decoder::placeFrame(const AVFrame& frame)
{
    const qint64 count = frame.nb_samples;
    if (m_index) {
        const qint64 raw = m_packetRaw >= 0 ? m_packetRaw : m_runningRaw;
        m_packetRaw = -1;
        m_runningRaw = raw + count;
        const qint64 start = raw - m_skipStart;
        const Span span{start, start + count - m_packetPadding};
        m_packetPadding = 0;
        return span;
    }
    const qint64 ts = frame.best_effort_timestamp;
    const qint64 start = ts != AV_NOPTS_VALUE
        ? av_rescale_q(ts, m_fc->streams[m_si]->time_base, AVRational{1, m_format.sampleRate}) - m_startSamples
        : m_nextStart;
    m_nextStart = start + count;
    return {start, start + count};
}

// A stream may change its channels or rate midway (an mp3 joined from a
// stereo and a mono file): the converter follows each frame, for one set
// up for two planes reads a second plane that a mono frame does not have.
// False, with the decoding given up, when no converter takes the frame.
bool Decoder::followFrameFormat(const AVFrame& frame)
{
    const int inChannels = frame.ch_layout.nb_channels ? frame.ch_layout.nb_channels : m_cc->ch_layout.nb_channels;
    if (m_swr && frame.format == m_swrFormat && frame.sample_rate == m_swrRate && inChannels == m_swrChannels)
        return true;
    swr_free(&m_swr);
    const int rc = rebuildConverter(frame, inChannels);
    if (rc >= 0)
        return true;
    m_error = QStringLiteral("无法转换这种声音格式");
    logFFmpegFailure(QStringLiteral("no converter from %1 Hz, %2 channels, sample format %3")
                         .arg(frame.sample_rate)
                         .arg(inChannels)
                         .arg(frame.format),
                     rc, m_error);
    m_ended = true;
    return false;
}

// A converter from the frame's format to the decoder's: 0, or FFmpeg's error code.
int Decoder::rebuildConverter(const AVFrame& frame, int inChannels)
{
    // Zeroed: av_channel_layout_copy frees what its target holds, and a
    // layout left uninitialised may look like one with a map to free.
    AVChannelLayout out{};
    av_channel_layout_default(&out, m_format.channels);
    AVChannelLayout in{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels == 0)
        av_channel_layout_default(&in, inChannels);
    else
        av_channel_layout_copy(&in, &frame.ch_layout);
    int rc = swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_S16, m_format.sampleRate, &in,
                                 AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    if (rc >= 0)
        rc = swr_init(m_swr);
    av_channel_layout_uninit(&in);
    if (rc < 0) {
        swr_free(&m_swr);
        return rc;
    }
    m_swrFormat = frame.format;
    m_swrRate = frame.sample_rate;
    m_swrChannels = inChannels;
    return 0;
}

// Converts the frame into m_converted; returns how many frames came out.
int Decoder::convert(const AVFrame& frame)
{
    const int count = frame.nb_samples;
    // A frame at another rate than the stream's converts to more or fewer frames than it holds.
    const qint64 room = std::max<qint64>(count, swr_get_out_samples(m_swr, count));
    m_converted.resize(size_t(room * m_format.channels));
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(m_converted.data())};
    return swr_convert(m_swr, outPlanes, int(room), const_cast<const uint8_t**>(frame.extended_data), count);
}

// Buffers the `got` converted frames of `span` from `from` on, leaving out the
// encoder's padding at its end.
void Decoder::keepConverted(const Span& span, qint64 from, int got)
{
    const qint64 keepEnd = std::min(span.end, span.start + got);
    m_lastEnd = std::max(m_lastEnd, keepEnd);
    if (from >= keepEnd)
        return;
    m_buffer.assign(m_converted.begin() + (from - span.start) * m_format.channels,
                    m_converted.begin() + (keepEnd - span.start) * m_format.channels);
    m_bufferOffset = 0;
    m_bufferStart = from;
}

void Decoder::reachEnd()
{
    m_ended = true;
    m_buffer.clear();
    m_bufferOffset = 0;
    // Decoding ran to the end of the data: now the length is known for sure,
    // whatever the header claimed. If not a single frame came since the last
    // seek, the data ends before that target.
    if (m_firstStartAfterSeek >= 0)
        m_exactLength = std::max<qint64>(0, m_lastEnd);
    else
        m_exactLength = std::min(length(), std::max(m_lastEnd, m_position));
    m_position = std::min(m_position, length());
    m_bufferStart = m_position;
}

bool Decoder::seek(qint64 frame)
{
    const qint64 target = std::max<qint64>(0, frame);
    if (isLengthExact() && target >= length()) {
        // Nothing left to decode: the recording is at its end.
        m_buffer.clear();
        m_bufferOffset = 0;
        m_position = m_bufferStart = length();
        m_ended = true;
        return true;
    }
    return m_index ? seekIndexed(target) : seekByTimestamp(target);
}

void Decoder::restartDecoding(qint64 target)
{
    // A fresh decoder rather than a flushed one: some decoders (RealAudio)
    // keep their state through a flush, and a seek to the very start has no
    // run-up to wash it out.
    resetCodec();
    if (m_swr)
        swr_init(m_swr);
    m_buffer.clear();
    m_bufferOffset = 0;
    m_bufferStart = target;
    m_position = target;
    m_dropUntil = target;
    m_draining = false;
    m_ended = false;
    m_packetRaw = -1;
    m_packetPadding = 0;
    m_firstStartAfterSeek = -1;
    m_failuresInRow = 0;
    m_error.clear();
}

bool Decoder::seekIndexed(qint64 target)
{
    const qint64 raw = target + m_skipStart;
    m_index->waitUntilCovers(raw);
    PacketIndex::Entry entry;
    if (m_index->failed() || !m_index->entryAtOrBefore(std::max<qint64>(0, raw - m_preroll), &entry))
        return false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (av_seek_frame(m_fc, -1, std::max<qint64>(0, entry.pos - m_packetHeaderBytes), AVSEEK_FLAG_BYTE) < 0)
            return false;
        restartDecoding(target);
        m_runningRaw = entry.raw;
        m_awaitKnownPacket = true;
        fill();
        // The demuxer resynchronised past the packet we asked for: start one packet earlier.
        if (m_firstStartAfterSeek <= target || entry.raw == 0)
            return true;
        if (!m_index->entryAtOrBefore(entry.raw - 1, &entry))
            return true;
    }
    return true;
}

bool Decoder::seekByTimestamp(qint64 target)
{
    AVStream* st = m_fc->streams[m_si];
    qint64 preroll = m_pcm ? 0 : kTimestampPreroll;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const qint64 from = std::max<qint64>(0, target - preroll);
        const qint64 ts = av_rescale_q(from + m_startSamples, AVRational{1, m_format.sampleRate}, st->time_base);
        if (av_seek_frame(m_fc, m_si, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        restartDecoding(target);
        m_nextStart = from;
        fill();
        // Landed after the target (an inexact index in the container): go further back.
        if (m_firstStartAfterSeek <= target || from == 0)
            return true;
        preroll = preroll * 4 + m_format.sampleRate;
    }
    return true;
}
