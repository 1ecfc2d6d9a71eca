#include "Playback.h"

#include "AudioOutput.h"
#include "ClockOutput.h"
#include "Decoder.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
// A real-time output is topped up every 20 ms; its own buffer (a 150 ms ring
// for the sound device, whose server holds half a second more; 100 ms for
// the clock) bridges the gaps. Waking more often costs more CPU than decoding does.
constexpr int kFeedIntervalMs = 20;
constexpr qint64 kChunkFrames = 4096;
// An output that takes sound as fast as it is fed gets this much per turn,
// so that commands still get through between turns.
constexpr int kChunksPerTurn = 16;
} // namespace

// Lives on the audio thread and owns everything used there.
class PlaybackWorker : public QObject {
public:
    PlaybackWorker(Playback* owner, std::unique_ptr<AudioOutput> output)
        : m_owner(owner), m_output(std::move(output)), m_timer(this)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { feed(); });
    }

    void load(quint64 seq, std::shared_ptr<Decoder> decoder)
    {
        unload(seq);
        m_decoder = std::move(decoder);
        m_state = Playback::State::Stopped;
        publish(seq);
    }

    void unload(quint64 seq)
    {
        // The output stays open for the next recording: the repeat loop
        // unloads and loads once a pass, and only a new format needs a new stream.
        silenceOutput();
        m_decoder.reset();
        m_state = Playback::State::Empty;
        m_heardWhenIdle = 0;
        publish(seq);
    }

    void play(quint64 seq, qint64 from, qint64 to)
    {
        if (!m_decoder)
            return publish(seq);
        if (!ensureOutput())
            return publish(seq);
        m_output->drop();
        m_pending.clear();
        if (m_decoder->position() != from)
            m_decoder->seek(from);
        m_to = to;
        m_dataEnded = false;
        m_state = Playback::State::Playing;
        m_output->resume();
        m_timer.start(m_output->isRealTime() ? kFeedIntervalMs : 0);
        feed(seq);
    }

    void pause(quint64 seq)
    {
        if (m_state == Playback::State::Playing) {
            m_output->suspend();
            m_heardWhenIdle = heard();
            m_state = Playback::State::Paused;
            m_timer.stop();
        }
        publish(seq);
    }

    void resume(quint64 seq)
    {
        if (m_state == Playback::State::Paused) {
            m_output->resume();
            m_state = Playback::State::Playing;
            m_timer.start(m_output->isRealTime() ? kFeedIntervalMs : 0);
            return feed(seq);
        }
        publish(seq);
    }

    void seek(quint64 seq, qint64 frame)
    {
        if (!m_decoder)
            return publish(seq);
        if (m_outputStarted)
            m_output->drop();
        m_pending.clear();
        m_decoder->seek(frame);
        m_dataEnded = false;
        m_to = -1;
        if (m_state == Playback::State::Playing)
            return feed(seq);
        m_heardWhenIdle = m_decoder->position();
        publish(seq);
    }

    void stop(quint64 seq)
    {
        if (m_state == Playback::State::Playing || m_state == Playback::State::Paused)
            m_heardWhenIdle = heard();
        silenceOutput();
        m_timer.stop();
        if (m_decoder)
            m_state = Playback::State::Stopped;
        publish(seq);
    }

    void shutdown()
    {
        m_timer.stop();
        stopOutput();
        m_decoder.reset();
    }

private:
    bool ensureOutput()
    {
        const AudioFormat format = m_decoder->format();
        if (m_outputStarted && format == m_outputFormat)
            return true;
        stopOutput();
        QString reason;
        if (!m_output->start(format, &reason)) {
            // No sound device: go on silently so that every display and loop still works.
            m_output = std::make_unique<ClockOutput>();
            m_output->start(format, &reason);
            emit m_owner->outputFailed(reason);
        }
        m_outputStarted = true;
        m_outputFormat = format;
        return true;
    }

    // Forgets what the output holds and holds it still until the next play.
    void silenceOutput()
    {
        if (m_outputStarted) {
            m_output->drop();
            m_output->suspend();
        }
        m_pending.clear();
    }

    void stopOutput()
    {
        if (m_outputStarted)
            m_output->stop();
        m_outputStarted = false;
        m_pending.clear();
    }

    qint64 pendingFrames() const
    {
        return qint64(m_pending.size()) / std::max(1, m_outputFormat.channels);
    }

    qint64 written() const { return m_decoder->position() - pendingFrames(); }

    qint64 heard()
    {
        if (m_state == Playback::State::Finished || m_state == Playback::State::Stopped
            || m_state == Playback::State::Empty)
            return m_heardWhenIdle;
        return written() - m_output->queuedFrames();
    }

    void feed(quint64 seq = 0)
    {
        if (m_state == Playback::State::Playing) {
            const QString lost = m_output->failure();
            if (!lost.isEmpty())
                switchToClock(lost);
            topUp();
            if (m_dataEnded && m_pending.empty() && m_output->queuedFrames() == 0) {
                m_state = Playback::State::Finished;
                m_heardWhenIdle = m_to >= 0 ? m_to : written();
                m_timer.stop();
                m_output->suspend();
                publish(seq);
                emit m_owner->finished();
                if (!m_decoder->errorText().isEmpty())
                    emit m_owner->failed(m_decoder->errorText());
                return;
            }
        }
        publish(seq);
    }

    void topUp()
    {
        const int bpf = m_outputFormat.bytesPerFrame();
        const qint64 minimum = m_output->isRealTime() ? m_outputFormat.sampleRate / 200 : 1;
        for (int turn = 0; turn < kChunksPerTurn || m_output->isRealTime(); ++turn) {
            if (!m_pending.empty()) {
                const qint64 took = m_output->write(reinterpret_cast<const char*>(m_pending.data()),
                                                    qint64(m_pending.size()) * 2);
                m_pending.erase(m_pending.begin(), m_pending.begin() + took / 2);
                if (!m_pending.empty())
                    return;
                continue;
            }
            if (m_dataEnded)
                return;
            const qint64 room = m_output->bytesFree() / bpf;
            if (room < minimum)
                return;
            qint64 want = std::min(room, kChunkFrames);
            if (m_to >= 0)
                want = std::min(want, m_to - m_decoder->position());
            const qint64 got = want > 0 ? m_decoder->read(m_buffer.data(), want) : 0;
            if (got <= 0) {
                m_dataEnded = true;
                return;
            }
            const qint64 took = m_output->write(reinterpret_cast<const char*>(m_buffer.data()), got * bpf);
            if (took < got * bpf)
                m_pending.assign(m_buffer.begin() + took / 2, m_buffer.begin() + got * m_outputFormat.channels);
        }
    }

    void switchToClock(const QString& reason)
    {
        const qint64 at = heard();
        m_output->stop();
        m_output = std::make_unique<ClockOutput>();
        QString ignored;
        m_output->start(m_outputFormat, &ignored);
        m_pending.clear();
        m_decoder->seek(at);
        m_timer.start(kFeedIntervalMs);
        emit m_owner->outputFailed(reason);
    }

    void publish(quint64 seq)
    {
        Playback::Snapshot s;
        s.state = m_state;
        s.stamp = std::chrono::steady_clock::now();
        if (m_decoder && m_state == Playback::State::Playing) {
            s.written = written();
            s.heard = s.written - m_output->queuedFrames();
            s.moving = m_output->isRealTime();
        } else {
            s.heard = s.written = m_heardWhenIdle;
        }
        m_owner->publish(seq, s);
    }

    Playback* m_owner;
    std::unique_ptr<AudioOutput> m_output;
    QTimer m_timer;
    std::shared_ptr<Decoder> m_decoder;
    bool m_outputStarted = false;
    AudioFormat m_outputFormat;
    Playback::State m_state = Playback::State::Empty;
    qint64 m_to = -1;
    bool m_dataEnded = false;
    qint64 m_heardWhenIdle = 0;
    std::vector<qint16> m_buffer = std::vector<qint16>(size_t(kChunkFrames * 2));
    std::vector<qint16> m_pending; // decoded, not yet taken by the output
};

Playback::Playback(std::unique_ptr<AudioOutput> output, QObject* parent) : QObject(parent)
{
    m_worker = new PlaybackWorker(this, std::move(output));
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("audio"));
    m_thread.start(QThread::TimeCriticalPriority);
}

Playback::~Playback()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->shutdown(); delete w; },
                              Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

quint64 Playback::expect(State state, qint64 heard)
{
    std::lock_guard lock(m_mutex);
    m_snapshot = {state, heard, heard, false, std::chrono::steady_clock::now()};
    return ++m_issued;
}

void Playback::publish(quint64 applied, const Snapshot& snapshot)
{
    std::lock_guard lock(m_mutex);
    if (applied)
        m_applied = applied;
    if (m_applied == m_issued)
        m_snapshot = snapshot;
}

void Playback::load(std::shared_ptr<Decoder> decoder)
{
    m_decoder = decoder;
    {
        std::lock_guard lock(m_mutex);
        m_rate = decoder ? decoder->format().sampleRate : 0;
    }
    const quint64 seq = expect(decoder ? State::Stopped : State::Empty, 0);
    QMetaObject::invokeMethod(m_worker, [w = m_worker, seq, decoder] { w->load(seq, decoder); });
}

void Playback::unload()
{
    m_decoder.reset();
    const quint64 seq = expect(State::Empty, 0);
    QMetaObject::invokeMethod(m_worker, [w = m_worker, seq] { w->unload(seq); });
}

void Playback::play(qint64 from, qint64 to)
{
    if (!m_decoder)
        return;
    const qint64 start = std::max<qint64>(0, from);
    const quint64 seq = expect(State::Playing, start);
    QMetaObject::invokeMethod(m_worker, [w = m_worker, seq, start, to] { w->play(seq, start, to); });
}

void Playback::pause()
{
    const State now = state();
    const quint64 seq = expect(now == State::Playing ? State::Paused : now, position());
    QMetaObject::invokeMethod(m_worker, [w = m_worker, seq] { w->pause(seq); });
}

void Playback::resume()
{
    const State now = state();
    const quint64 seq = expect(now == State::Paused ? State::Playing : now, position());
    QMetaObject::invokeMethod(m_worker, [w = m_worker, seq] { w->resume(seq); });
}

void Playback::seek(qint64 frame)
{
    if (!m_decoder)
        return;
    const qint64 target = std::max<qint64>(0, frame);
    const quint64 seq = expect(state(), target);
    QMetaObject::invokeMethod(m_worker, [w = m_worker, seq, target] { w->seek(seq, target); });
}

void Playback::stop()
{
    const State now = state();
    const quint64 seq = expect(now == State::Empty ? now : State::Stopped, position());
    QMetaObject::invokeMethod(m_worker, [w = m_worker, seq] { w->stop(seq); });
}

Playback::State Playback::state() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.state;
}

qint64 Playback::position() const
{
    std::lock_guard lock(m_mutex);
    const Snapshot& s = m_snapshot;
    if (!s.moving || m_rate <= 0)
        return s.heard;
    // Between the audio thread's updates the listener moves on at the sample rate.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.stamp).count();
    return std::min(s.written, s.heard + qint64(elapsed * m_rate));
}

qint64 Playback::length() const
{
    return m_decoder ? m_decoder->length() : 0;
}

AudioFormat Playback::format() const
{
    return m_decoder ? m_decoder->format() : AudioFormat{};
}
