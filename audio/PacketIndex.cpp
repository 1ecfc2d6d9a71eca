/*
 * Runs a background scan that opens the input with openInput, demuxes only the chosen audio stream
 * without decoding, and pairs each packet's byte position with the running count of raw samples
 * before it. The scan publishes entries under the mutex in batches of 4096 and wakes waiters on
 * every batch, so waitUntilCovers can return before the whole file is read. m_done is set at the
 * end even when opening fails. The destructor sets m_cancel and joins, so the scan stops at the
 * next packet.
 */
#include "PacketIndex.h"

#include "FFmpegOpen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>

PacketIndex::PacketIndex(const QString& url, const QString& formatWhitelist, const QString& protocolWhitelist)
{
    m_thread = std::thread(&PacketIndex::scan, this, url, formatWhitelist, protocolWhitelist);
}

PacketIndex::~PacketIndex()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PacketIndex::scan(QString url, QString formatWhitelist, QString protocolWhitelist)
{
    AVFormatContext* fc = nullptr;
    QString error;
    int si = -1;
    if (openInput(url, formatWhitelist, protocolWhitelist, &fc, &si, &error)) {
        AVStream* st = fc->streams[si];
        const int rate = st->codecpar->sample_rate;
        AVPacket* pkt = av_packet_alloc();
        std::vector<Entry> batch;
        qint64 raw = 0;
        qint64 padding = 0;
        auto publish = [&] {
            std::lock_guard lock(m_mutex);
            m_entries.insert(m_entries.end(), batch.begin(), batch.end());
            m_totalRaw = raw;
            m_endPadding = padding;
            batch.clear();
            m_grown.notify_all();
        };
        while (!m_cancel && av_read_frame(fc, pkt) >= 0) {
            if (pkt->stream_index == si) {
                if (raw == 0 && pkt->size > 0 && fc->pb) {
                    // Room for every packet at once, judged from the first one's size, so
                    // that the index never holds two copies of itself while it grows.
                    std::lock_guard lock(m_mutex);
                    // Estimates the packet count from the file size and the first packet's size,
                    // adds 10% and 16, and caps it at 2^24 entries: a 4,000,000-byte file with
                    // 400-byte packets reserves 10000 * 11 / 10 + 16 = 11016.
                    m_entries.reserve(size_t(std::min<qint64>(avio_size(fc->pb) / pkt->size * 11 / 10 + 16, 1 << 24)));
                }
                // Prefers the packet's own duration, rescaled to 1/rate units; without one, FFmpeg
                // estimates it from the codec parameters and the packet size.
                qint64 samples = pkt->duration > 0
                    ? av_rescale_q(pkt->duration, st->time_base, AVRational{1, rate})
                    : av_get_audio_frame_duration2(st->codecpar, pkt->size);
                size_t size = 0;
                const uint8_t* skip = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
                // In FFmpeg's skip-samples side data, bytes 4 to 7 hold the samples to drop from
                // the end; these add up over all packets.
                if (skip && size >= 8)
                    padding += AV_RL32(skip + 4);
                // `raw` is taken before this packet's samples are added, so it is the number of
                // its first sample.
                batch.push_back({pkt->pos, raw});
                raw += samples;
                if (batch.size() >= 4096)
                    publish();
            }
            av_packet_unref(pkt);
        }
        // Flushes the last partial batch and sets the totals, even when no packet was indexed.
        publish();
        av_packet_free(&pkt);
        avformat_close_input(&fc);
    } else {
        std::lock_guard lock(m_mutex);
        m_failed = true;
    }
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_grown.notify_all();
}

void PacketIndex::waitUntilCovers(qint64 raw) const
{
    std::unique_lock lock(m_mutex);
    // Once m_totalRaw exceeds `raw`, the packet holding that sample is already indexed.
    m_grown.wait(lock, [&] { return m_done.load() || m_totalRaw > raw; });
}

void PacketIndex::waitUntilDone() const
{
    std::unique_lock lock(m_mutex);
    m_grown.wait(lock, [&] { return m_done.load(); });
}

bool PacketIndex::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

bool PacketIndex::entryAtOrBefore(qint64 raw, Entry* entry) const
{
    std::lock_guard lock(m_mutex);
    if (m_entries.empty())
        return false;
    // Entries ascend by raw because raw only grows; the entry before the first one that starts
    // after `raw` is the answer.
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), raw,
                               [](qint64 r, const Entry& e) { return r < e.raw; });
    *entry = it == m_entries.begin() ? *it : *(it - 1);
    return true;
}

qint64 PacketIndex::rawAtPos(qint64 pos) const
{
    std::lock_guard lock(m_mutex);
    // Binary search by byte position, which relies on packets being read in file order; only an
    // exact match counts.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), pos,
                               [](const Entry& e, qint64 p) { return e.pos < p; });
    return it != m_entries.end() && it->pos == pos ? it->raw : -1;
}

qint64 PacketIndex::totalRaw() const
{
    std::lock_guard lock(m_mutex);
    return m_totalRaw;
}

qint64 PacketIndex::endPadding() const
{
    std::lock_guard lock(m_mutex);
    return m_endPadding;
}
