#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Where every compressed packet of a recording starts, in bytes and in samples.
// Built once per opened file on a thread of its own by demuxing without
// decoding (a 60-minute mp3 takes well under a tenth of a second), so that
// seeks land on the exact sample even where the container carries no usable
// timestamps (RealAudio written by common tools stamps every packet 0) or only
// estimated ones (mp3 without a table of contents).
//
// Sample numbers are "raw": counted from the first sample the decoder puts
// out, before encoder delay is removed.
class PacketIndex {
public:
    struct Entry {
        qint64 pos = 0; // byte position of the packet in the file
        qint64 raw = 0; // raw sample number of its first sample
    };

    // Starts scanning `url` (already vetted by the caller) at once.
    // `formatWhitelist` and `protocolWhitelist` are handed to FFmpeg unchanged.
    PacketIndex(const QString& url, const QString& formatWhitelist, const QString& protocolWhitelist);
    ~PacketIndex();
    PacketIndex(const PacketIndex&) = delete;
    PacketIndex& operator=(const PacketIndex&) = delete;

    // Blocks until the index covers raw sample `raw` or the scan has ended.
    void waitUntilCovers(qint64 raw) const;
    void waitUntilDone() const;
    bool isDone() const { return m_done.load(); }
    bool failed() const;

    // The last packet that starts at or before `raw`; the first packet when none does.
    // False when the index is empty.
    bool entryAtOrBefore(qint64 raw, Entry* entry) const;
    // The raw start of the packet at byte `pos`, or -1 if no packet starts there.
    qint64 rawAtPos(qint64 pos) const;

    // Once done: the raw samples of the whole file and the padding the encoder
    // asked to drop from its end.
    qint64 totalRaw() const;
    qint64 endPadding() const;

private:
    void scan(QString url, QString formatWhitelist, QString protocolWhitelist);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_grown;
    std::vector<Entry> m_entries;
    qint64 m_totalRaw = 0;
    qint64 m_endPadding = 0;
    bool m_failed = false;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};
