#include "Playback.h"

#include "AudioOutput.h"
#include "ClockOutput.h"
#include "Decoder.h"
#include "PausesInSpeech.h"
#include "TimeStretch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {
// A real-time output is topped up every 20 ms for the first 200 ms of a play,
// while the sound starts and each top-up sets right the position the window
// reads, and then every 100 ms: the output's own buffer (half a second in
// the sound server and as much again in the device's ring; 300 ms in the
// clock) bridges the gaps, and each wake-up costs more CPU than the
// decoding it does.
constexpr int kFeedIntervalMs = 20;
constexpr int kSteadyFeedIntervalMs = 100;
constexpr auto kStartingTime = std::chrono::milliseconds(200);
constexpr qint64 kChunkFrames = 4096;
// An output that takes sound as fast as it is fed gets this much per turn,
// so that commands still get through between turns.
constexpr int kChunksPerTurn = 16;
// A recording taken up from a cue may have been read to its end before it
// was taken up; the cue for the one after it comes as it is taken up (a
// file opened on the window's thread, late on a busy machine), and is
// waited for while more than this much of it is still to be heard.
constexpr int kNextCueMarginMs = 100;
// A repeated stretch up to this long is kept decoded after its first pass,
// so that even a stretch of a few milliseconds repeats without a seek for
// every pass (a little over 1 MB of stereo).
constexpr int kKeptPassSeconds = 6;
// Slower or faster sound is stretched from this many frames of the
// recording at a time.
constexpr qint64 kStretchInFrames = 1024;
} // namespace

// Lives on the audio thread and owns everything used there.
class PlaybackWorker : public QObject {
public:
    PlaybackWorker(Playback* owner, std::unique_ptr<AudioOutput> output)
        : m_owner(owner), m_output(std::move(output)), m_feedTimer(this), m_endTimer(this)
    {
        m_feedTimer.setTimerType(Qt::PreciseTimer);
        m_endTimer.setTimerType(Qt::PreciseTimer);
        m_endTimer.setSingleShot(true);
        QObject::connect(&m_feedTimer, &QTimer::timeout, this, [this] { feed(); });
        QObject::connect(&m_endTimer, &QTimer::timeout, this, [this] { feed(); });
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
        forgetOutput();
        m_decoder.reset();
        m_cue = {};
        m_previous.reset();
        m_handover = -1;
        m_handovers = 0;
        m_state = Playback::State::Empty;
        m_heardWhenIdle = 0;
        publish(seq);
    }

    void cue(std::shared_ptr<Decoder> decoder, qint64 from)
    {
        m_cue = {std::move(decoder), from};
        // The recording playing was read to its end, and its end is not
        // played out yet: the cued one still follows it.
        if (m_state == Playback::State::Playing && m_dataEnded && !m_drained) {
            m_dataEnded = false;
            feed();
        }
    }

    void play(quint64 seq, qint64 from, qint64 to, bool repeating, qint64 startAt = -1, int passesDone = 0)
    {
        takeBackHandover();
        if (!m_decoder || !ensureOutput())
            return publish(seq);
        const qint64 first = repeating && startAt > from && startAt < to ? startAt : from;
        forgetOutput(first);
        m_startFrame = from;
        if (m_decoder->position() != first)
            m_decoder->seek(first);
        m_to = to;
        m_repeating = repeating;
        m_passesHeard = passesDone;
        m_pauseState = PauseState::None;
        m_movedLoop.reset();
        m_kept.clear();
        m_keptWhole = false;
        m_dataEnded = false;
        m_state = Playback::State::Playing;
        startFeeding();
        feed(seq);
    }

    // The output stops as soon as it can and forgets the rest; the sound
    // goes on from the first frame the listener did not hear.
    void pause(quint64 seq)
    {
        if (m_state == Playback::State::Playing) {
            const qint64 heardOutput = m_output->halt();
            // Paused in the last of a recording whose successor was on its way.
            const bool atEnd = m_handover >= 0 && heardOutput >= m_handover;
            m_heardWhenIdle = atEnd ? sourceOf(m_handover - 1) + 1 : sourceOf(heardOutput);
            takeBackHandover();
            m_pending.clear();
            m_pauseFramesLeft = 0;
            m_runs.assign(1, Run{0, m_heardWhenIdle});
            m_outputFrames = 0;
            m_drained = false;
            m_state = Playback::State::Paused;
            stopTimers();
        }
        publish(seq);
    }

    void resume(quint64 seq)
    {
        if (m_state != Playback::State::Paused)
            return publish(seq);
        goOnFrom(m_heardWhenIdle);
        resetStretch();
        m_state = Playback::State::Playing;
        startFeeding();
        feed(seq);
    }

    void seek(quint64 seq, qint64 frame)
    {
        takeBackHandover();
        if (!m_decoder)
            return publish(seq);
        m_decoder->seek(frame);
        forgetOutput(m_decoder->position());
        m_dataEnded = false;
        m_to = -1;
        m_repeating = false;
        m_movedLoop.reset();
        if (m_state == Playback::State::Playing) {
            startFeeding();
            return feed(seq);
        }
        m_heardWhenIdle = m_decoder->position();
        publish(seq);
    }

    void stop(quint64 seq)
    {
        if (m_state == Playback::State::Playing || m_state == Playback::State::Paused)
            m_heardWhenIdle = heard();
        takeBackHandover();
        forgetOutput();
        stopTimers();
        m_repeating = false;
        if (m_decoder)
            m_state = Playback::State::Stopped;
        publish(seq);
    }

    // A play goes on at the new speed from the frame being heard; a pause
    // resumes at it, and every play after starts at it.
    void moveRepeat(quint64 seq, qint64 from, qint64 to)
    {
        if (m_repeating)
            m_movedLoop = {from, to};
        publish(seq);
    }

    void setRepeatPlan(int pauseMs, int passes)
    {
        m_pauseMs = std::max(0, pauseMs);
        m_passes = std::max(0, passes);
    }

    void setSpeed(int percent)
    {
        if (percent == m_speed)
            return;
        m_speed = percent;
        if (m_state != Playback::State::Playing)
            return;
        const qint64 at = heard();
        takeBackHandover();
        forgetOutput(at);
        goOnFrom(at);
        startFeeding();
        feed();
    }

    // Runs the commands sent since the last time, in order.
    void customEvent(QEvent*) override
    {
        for (const auto& command : m_owner->takeCommands())
            command(*this);
    }

    void shutdown()
    {
        stopTimers();
        stopOutput();
        m_decoder.reset();
    }

private:
    // A stretch of output frames that plays the recording on from
    // `source`, at `percent` hundredths of its speed, up to `end` when known.
    struct Run {
        qint64 output;
        qint64 source;
        int percent = 100;
        qint64 end = -1;
    };
    // What frames handed to the output play: the recording from `source` on,
    // going on from what was handed before unless `fresh` (a stretched
    // segment starts).
    struct Place {
        qint64 source = 0;
        int percent = 100;
        qint64 end = -1;
        bool fresh = false;
    };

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

    void startFeeding()
    {
        m_feedTimer.start(m_output->isRealTime() ? kFeedIntervalMs : 0);
        m_steadyFrom = std::chrono::steady_clock::now() + kStartingTime;
    }

    void stopTimers()
    {
        m_feedTimer.stop();
        m_endTimer.stop();
    }

    // The output forgets what it holds: what is handed to it next plays the
    // recording from `from`.
    void forgetOutput(qint64 from = 0)
    {
        if (m_outputStarted)
            m_output->drop();
        m_pending.clear();
        m_runs.assign(1, Run{0, from});
        m_outputFrames = 0;
        m_drained = false;
        m_nextCueExpected = false;
        m_pauseFramesLeft = 0;
        m_endTimer.stop();
        resetStretch();
    }

    // The sound goes on from `frame` of the recording, in a repeat too.
    void goOnFrom(qint64 frame)
    {
        m_pauseFramesLeft = 0;
        if (m_repeating && m_keptWhole)
            m_keptAt = std::clamp<qint64>(frame - m_startFrame, 0, m_to - m_startFrame);
        else if (m_decoder->position() != frame)
            m_decoder->seek(frame);
        m_dataEnded = false;
    }

    // Nothing of the stretch before goes on: the next frames start a fresh
    // segment, at the speed now in force; at the recording's own speed the
    // sound goes to the output untouched.
    void resetStretch()
    {
        m_held.clear();
        m_segmentEnd = -1;
        if (m_speed == 100 || !m_outputStarted) {
            m_stretch.reset();
            return;
        }
        if (!m_stretch || m_stretch->percent() != m_speed || !(m_stretch->format() == m_outputFormat))
            m_stretch = std::make_unique<TimeStretch>(m_outputFormat, m_speed);
        else
            m_stretch->close();
    }

    void stopOutput()
    {
        if (m_outputStarted)
            m_output->stop();
        m_outputStarted = false;
        forgetOutput();
    }

    // The recording's frame that output frame `frame` plays.
    qint64 sourceOf(qint64 frame) const
    {
        auto run = std::upper_bound(m_runs.begin(), m_runs.end(), frame,
                                    [](qint64 frame, const Run& run) { return frame < run.output; });
        if (run != m_runs.begin())
            --run;
        const qint64 source = run->source + TimeStretch::sourceOffset(std::max<qint64>(0, frame - run->output), run->percent);
        return run->end >= 0 ? std::min(source, run->end) : source;
    }

    // The frame after the last one handed to the output.
    qint64 written() const { return sourceOf(m_outputFrames); }

    qint64 heard()
    {
        if (m_state == Playback::State::Finished || m_state == Playback::State::Stopped
            || m_state == Playback::State::Empty)
            return m_heardWhenIdle;
        qint64 heardOutput = std::max<qint64>(0, m_outputFrames - m_output->queuedFrames());
        // Until the end of a recording is said, the position stays in it.
        if (m_handover >= 0 && heardOutput >= m_handover)
            return sourceOf(m_handover - 1) + 1;
        return sourceOf(heardOutput);
    }

    void feed(quint64 seq = 0)
    {
        if (m_state == Playback::State::Playing) {
            if (m_output->isRealTime() && m_feedTimer.interval() == kFeedIntervalMs
                && std::chrono::steady_clock::now() >= m_steadyFrom)
                m_feedTimer.setInterval(kSteadyFeedIntervalMs);
            const QString lost = m_output->failure();
            if (!lost.isEmpty())
                switchToClock(lost);
            topUp();
            if (m_handover >= 0 && !handOver())
                return publish(seq);
            if (m_dataEnded && m_pending.empty() && !awaitingNextCue())
                return awaitEnd(seq);
        }
        publish(seq);
    }

    // The recording cued to follow goes on straight after the one playing,
    // in the same output, so that no silence comes between the two: once
    // the last frame of the one before is heard, its end is said, and the
    // player that cued the next takes it up as it stands.
    bool goOnWithCue()
    {
        if (!m_cue.decoder || m_repeating || m_to >= 0 || handingOver() || !m_decoder->errorText().isEmpty()
            || !(m_cue.decoder->format() == m_outputFormat))
            return false;
        m_previous = std::exchange(m_decoder, m_cue.decoder);
        m_cueFrom = m_cue.from;
        m_cue = {};
        if (m_decoder->position() != m_cueFrom)
            m_decoder->seek(m_cueFrom);
        // Stretched, the one before still has its tail in the stretcher:
        // the next one starts where its first stretched frame is handed.
        if (m_stretch)
            m_handoverAhead = true;
        else
            m_handover = m_outputFrames;
        return true;
    }

    // Says the end of the recording before once its last frame is heard;
    // until then, false, with a wake-up set for that moment.
    bool handOver()
    {
        const qint64 heardOutput = m_outputFrames - m_output->queuedFrames();
        if (heardOutput < m_handover) {
            const qint64 rate = std::max(1, m_outputFormat.sampleRate);
            m_endTimer.start(int(std::clamp<qint64>(((m_handover - heardOutput) * 1000 + rate - 1) / rate, 1,
                                                    kSteadyFeedIntervalMs)));
            return false;
        }
        m_previous.reset();
        m_handover = -1;
        ++m_handovers;
        m_nextCueExpected = true;
        publish(0);
        emit m_owner->finished();
        return true;
    }

    // Read to its end while the recording before it still played: the cue
    // of the one after it comes when it is taken up, just after the end of
    // the one before is said. It is waited for until the last of this one
    // is close, and then the end is played out.
    bool awaitingNextCue()
    {
        if (m_handover >= 0)
            return true;
        if (m_drained || !m_nextCueExpected)
            return false;
        const qint64 rate = std::max(1, m_outputFormat.sampleRate);
        const qint64 left = m_output->queuedFrames() - rate * kNextCueMarginMs / 1000;
        if (left <= 0)
            return false;
        m_endTimer.start(int(std::clamp<qint64>((left * 1000 + rate - 1) / rate, 1, kSteadyFeedIntervalMs)));
        return true;
    }

    // A command for the recording whose end has not been said yet: the one
    // that was to follow is cued again, and the command acts on this one.
    void takeBackHandover()
    {
        if (!handingOver())
            return;
        m_cue = {std::exchange(m_decoder, m_previous), m_cueFrom};
        m_previous.reset();
        m_handover = -1;
        m_handoverAhead = false;
    }

    // The next recording is being read while the end of the one before is not said yet.
    bool handingOver() const { return m_handover >= 0 || m_handoverAhead; }

    // Everything is with the output: the play is over once the listener has
    // heard its last frame, which the output says to the millisecond.
    void awaitEnd(quint64 seq)
    {
        m_output->drain();
        m_drained = true;
        const qint64 queued = m_output->queuedFrames();
        if (queued > 0) {
            m_feedTimer.stop();
            const qint64 rate = std::max(1, m_outputFormat.sampleRate);
            m_endTimer.start(int(std::clamp<qint64>((queued * 1000 + rate - 1) / rate, 1, kSteadyFeedIntervalMs * 2)));
            return publish(seq);
        }
        m_state = Playback::State::Finished;
        m_heardWhenIdle = m_to >= 0 && !m_repeating ? m_to : written();
        stopTimers();
        publish(seq);
        emit m_owner->finished();
        if (!m_decoder->errorText().isEmpty())
            emit m_owner->failed(m_decoder->errorText());
    }

    void topUp()
    {
        const int bpf = m_outputFormat.bytesPerFrame();
        const qint64 minimum = m_output->isRealTime() ? m_outputFormat.sampleRate / 200 : 1;
        for (int turn = 0; turn < kChunksPerTurn || m_output->isRealTime(); ++turn) {
            if (!m_pending.empty()) {
                if (!hand(m_pending.data(), pendingFrames(), {}))
                    return;
                continue;
            }
            if (m_dataEnded)
                return;
            const qint64 room = m_output->bytesFree() / bpf;
            if (room < minimum)
                return;
            if (m_pauseFramesLeft > 0) {
                // The rest between passes: silence, heard at the stretch's end.
                const qint64 n = std::min({room, kChunkFrames, m_pauseFramesLeft});
                std::fill_n(m_buffer.begin(), n * m_outputFormat.channels, qint16(0));
                m_pauseFramesLeft -= n;
                if (!hand(m_buffer.data(), n, Place{m_to, 100, m_to, false}))
                    return;
                continue;
            }
            Place place;
            const qint16* data = m_buffer.data();
            qint64 got = 0;
            if (m_stretch) {
                got = nextStretched(std::min(room, kChunkFrames), &place);
                data = m_stretched.data();
            } else {
                got = next(std::min(room, kChunkFrames), &place.source);
            }
            if (got == 0 && m_pauseState == PauseState::Due) {
                // The pass is heard to its last frame first, then the pause.
                m_pauseState = PauseState::Given;
                m_pauseFramesLeft = qint64(m_pauseMs) * m_outputFormat.sampleRate / 1000;
                continue;
            }
            if (got <= 0) {
                // A stretch too short to hold a frame repeats as silence at its mark.
                m_dataEnded = got < 0 || !m_repeating;
                return;
            }
            if (!hand(data, got, place))
                return;
        }
    }

    // Decodes up to `want` frames into m_buffer and says where they start;
    // 0 at the end of what is to be played, -1 at the end of the recording.
    qint64 next(qint64 want, qint64* source)
    {
        if (!m_repeating) {
            *source = m_decoder->position();
            if (m_to >= 0)
                want = std::min(want, m_to - *source);
            if (want <= 0)
                return 0;
            const qint64 got = m_decoder->read(m_buffer.data(), want);
            if (got > 0 || !goOnWithCue())
                return got;
            *source = m_decoder->position();
            return m_decoder->read(m_buffer.data(), want);
        }
        const qint64 pass = m_to - m_startFrame;
        if (pass <= 0)
            return 0;
        if (m_pauseMs > 0 || m_passes > 0 || m_movedLoop) {
            const bool passOver = m_keptWhole ? m_keptAt == pass : m_decoder->position() >= m_to;
            const bool planned = m_pauseMs > 0 || m_passes > 0;
            if (planned && passOver && m_pauseState == PauseState::None) {
                ++m_passesHeard;
                m_pauseState = PauseState::Due;
            }
            if (m_pauseState == PauseState::Due)
                return 0;
            if (passOver) {
                m_pauseState = PauseState::None;
                if (m_movedLoop) {
                    // The next pass, or the play after the last, takes the moved marks.
                    std::tie(m_startFrame, m_to) = *std::exchange(m_movedLoop, std::nullopt);
                    m_kept.clear();
                    m_keptWhole = false;
                    m_keptAt = 0;
                    m_decoder->seek(m_startFrame);
                }
                if (m_passes > 0 && m_passesHeard >= m_passes) {
                    // Enough passes: play goes on from the stretch's end.
                    m_repeating = false;
                    if (m_decoder->position() != m_to)
                        m_decoder->seek(m_to);
                    m_to = -1;
                    return next(want, source);
                }
            }
        }
        if (m_keptWhole) {
            if (m_keptAt == pass)
                m_keptAt = 0;
            const qint64 n = std::min(want, pass - m_keptAt);
            const int channels = m_outputFormat.channels;
            std::copy_n(m_kept.begin() + m_keptAt * channels, n * channels, m_buffer.begin());
            *source = m_startFrame + m_keptAt;
            m_keptAt += n;
            return n;
        }
        if (m_decoder->position() >= m_to) {
            // The pass is over: the next one follows straight on.
            if (qint64(m_kept.size()) == pass * m_outputFormat.channels) {
                m_keptWhole = true;
                m_keptAt = 0;
                return next(want, source);
            }
            m_decoder->seek(m_startFrame);
        }
        *source = m_decoder->position();
        const qint64 got = m_decoder->read(m_buffer.data(), std::min(want, m_to - *source));
        if (got <= 0)
            return -1;
        // The first pass, read from its start, is kept if it is short.
        if (pass <= qint64(kKeptPassSeconds) * m_outputFormat.sampleRate
            && qint64(m_kept.size()) == (*source - m_startFrame) * m_outputFormat.channels)
            m_kept.insert(m_kept.end(), m_buffer.begin(), m_buffer.begin() + got * m_outputFormat.channels);
        return got;
    }

    // Up to `want` frames of slower or faster sound into m_stretched, and
    // what they play; 0 and -1 as next(). Each stretch of consecutive
    // frames of the recording is a segment of its own: where the recording
    // jumps (a pass starts again, the next recording follows), the segment
    // before is finished, to its last frame, before the next begins.
    qint64 nextStretched(qint64 want, Place* place)
    {
        TimeStretch& stretch = *m_stretch;
        for (;;) {
            // As much as asked for, while the segment can give it: after a
            // jump the sound reaches the output in one piece, as it does at
            // the recording's own speed. A first piece of a few ms would
            // start the server playing before the rest arrives, and it was
            // heard to leave the next 20 ms silent.
            const qint64 ready = stretch.available();
            if (ready > 0 && (ready >= want || m_segmentEnd >= 0)) {
                place->fresh = stretch.pulled() == 0;
                place->source = m_segmentStart + TimeStretch::sourceOffset(stretch.pulled(), stretch.percent());
                place->percent = stretch.percent();
                place->end = m_segmentEnd;
                if (place->fresh && m_handoverAhead) {
                    m_handoverAhead = false;
                    m_handover = m_outputFrames;
                }
                return stretch.pull(m_stretched.data(), want);
            }
            qint64 source = 0;
            const qint16* data = m_buffer.data();
            qint64 got = 0;
            std::vector<qint16> held;
            if (!m_held.empty()) {
                held.swap(m_held);
                data = held.data();
                got = qint64(held.size()) / m_outputFormat.channels;
                source = m_heldSource;
            } else {
                got = next(kStretchInFrames, &source);
            }
            const bool jumped = stretch.isOpen()
                                && (got <= 0 || source != m_segmentStart + stretch.pushed() || m_segmentRecording != m_decoder.get());
            if (jumped) {
                if (got > 0) {
                    m_held.assign(data, data + got * m_outputFormat.channels);
                    m_heldSource = source;
                }
                m_segmentEnd = m_segmentStart + stretch.pushed();
                stretch.finish();
                if (!m_runs.empty() && m_segmentHanded)
                    m_runs.back().end = m_segmentEnd;
                continue;
            }
            if (got <= 0)
                return got;
            if (!stretch.isOpen()) {
                stretch.begin();
                m_segmentStart = source;
                m_segmentEnd = -1;
                m_segmentRecording = m_decoder.get();
                m_segmentHanded = false;
            }
            stretch.push(data, got);
        }
    }

    // Hands `frames` frames to the output: those that `place` says, or,
    // without one, those that go on from what was handed before. What it
    // does not take now waits in m_pending. False when it took less than all.
    bool hand(const qint16* data, qint64 frames, std::optional<Place> place)
    {
        if (frames <= 0)
            return true;
        if (place && (place->fresh || written() != place->source || m_runs.back().percent != place->percent)) {
            if (m_runs.back().output == m_outputFrames)
                m_runs.pop_back(); // a place nothing was played from
            m_runs.push_back({m_outputFrames, place->source, place->percent, place->end});
            m_segmentHanded = m_stretch != nullptr;
        } else if (place && place->end >= 0) {
            m_runs.back().end = place->end;
        }
        const int channels = m_outputFormat.channels;
        const qint64 took = m_output->write(reinterpret_cast<const char*>(data), frames * channels * 2)
                            / (channels * 2);
        m_outputFrames += took;
        if (data == m_pending.data())
            m_pending.erase(m_pending.begin(), m_pending.begin() + took * channels);
        else if (took < frames)
            m_pending.assign(data + took * channels, data + frames * channels);
        // Runs the listener has gone past are of no more use.
        while (m_runs.size() > 1 && m_runs[1].output <= m_outputFrames - m_output->queuedFrames())
            m_runs.erase(m_runs.begin());
        return took == frames;
    }

    qint64 pendingFrames() const { return qint64(m_pending.size()) / std::max(1, m_outputFormat.channels); }

    void switchToClock(const QString& reason)
    {
        const qint64 at = heard();
        m_output->stop();
        m_output = std::make_unique<ClockOutput>();
        QString ignored;
        m_output->start(m_outputFormat, &ignored);
        forgetOutput(at);
        // Sound goes on from where the listener was, in a repeat too.
        if (m_keptWhole)
            m_keptAt = std::clamp<qint64>(at - m_startFrame, 0, m_to - m_startFrame);
        else
            m_decoder->seek(at);
        startFeeding();
        emit m_owner->outputFailed(reason);
    }

    void publish(quint64 seq)
    {
        Playback::Snapshot s;
        s.state = m_state;
        s.stamp = std::chrono::steady_clock::now();
        if (m_decoder && m_state == Playback::State::Playing) {
            s.written = written();
            s.heard = heard();
            s.moving = m_output->isRealTime();
            if (m_repeating) {
                s.loopFrom = m_startFrame;
                s.loopTo = m_to;
                s.pauseAfterPass = m_pauseMs > 0;
            }
            // Not past the end of the recording before its end is said.
            if (m_handover >= 0)
                s.written = sourceOf(m_handover - 1) + 1;
            // Nor at the end: until it is said, the last frame is still heard.
            if (s.heard >= s.written && s.written > 0)
                s.heard = s.written - 1;
        } else {
            s.heard = s.written = m_heardWhenIdle;
        }
        s.handovers = m_handovers;
        s.repeating = m_repeating && (m_state == Playback::State::Playing || m_state == Playback::State::Paused);
        s.passesHeard = m_passesHeard;
        s.percent = m_stretch ? m_stretch->percent() : 100;
        m_owner->publish(seq, s);
    }

    // Every field is the audio thread's alone: the window's thread makes the
    // worker before the thread starts and deletes it after the thread has ended.
    Playback* m_owner;
    std::unique_ptr<AudioOutput> m_output;
    QTimer m_feedTimer;
    QTimer m_endTimer; // the moment the last frame is heard
    std::chrono::steady_clock::time_point m_steadyFrom; // see kSteadyFeedIntervalMs
    std::shared_ptr<Decoder> m_decoder;
    bool m_outputStarted = false;
    AudioFormat m_outputFormat;
    Playback::State m_state = Playback::State::Empty;
    qint64 m_startFrame = 0; // where the play (or each pass) starts
    qint64 m_to = -1;
    bool m_repeating = false;
    // The plan of a repeat's passes (see Playback::setRepeatPlan), the passes
    // heard, and where the pause after the pass being played stands.
    int m_pauseMs = 0;
    int m_passes = 0;
    int m_passesHeard = 0;
    enum class PauseState { None, Due, Given } m_pauseState = PauseState::None;
    qint64 m_pauseFramesLeft = 0; // silence still to be handed to the output
    std::optional<std::pair<qint64, qint64>> m_movedLoop; // marks for the passes after this one
    bool m_dataEnded = false;
    bool m_drained = false; // the output was told no more sound follows
    bool m_nextCueExpected = false; // see awaitingNextCue()
    qint64 m_heardWhenIdle = 0;
    std::vector<qint16> m_buffer = std::vector<qint16>(size_t(kChunkFrames * 2));
    std::vector<qint16> m_pending; // decoded, not yet taken by the output
    std::vector<Run> m_runs;       // what the output holds, oldest first
    qint64 m_outputFrames = 0;     // handed to the output since it last forgot
    std::vector<qint16> m_kept;    // the first pass of a short repeated stretch
    bool m_keptWhole = false;
    qint64 m_keptAt = 0;           // the next frame of m_kept to play
    // The recording to go on with at the end of this one, from frame `from`.
    struct {
        std::shared_ptr<Decoder> decoder;
        qint64 from = 0;
    } m_cue;
    // Gone on with it: the recording before, until its last frame is heard
    // at output frame m_handover, and where the one cued started.
    std::shared_ptr<Decoder> m_previous;
    qint64 m_handover = -1;
    qint64 m_cueFrom = 0;
    int m_handovers = 0; // recordings ended and followed on since the last load
    // Slower or faster sound: the speed in hundredths, and the stretcher
    // (none at the recording's own speed).
    int m_speed = 100;
    std::unique_ptr<TimeStretch> m_stretch;
    std::vector<qint16> m_stretched = std::vector<qint16>(size_t(kChunkFrames * 2));
    // The segment being stretched: where it starts in which recording, where
    // it ends once that is known, and whether any of it reached the output.
    qint64 m_segmentStart = 0;
    qint64 m_segmentEnd = -1;
    const Decoder* m_segmentRecording = nullptr;
    bool m_segmentHanded = false;
    // Frames read for the segment after the one being finished.
    std::vector<qint16> m_held;
    qint64 m_heldSource = 0;
    // Gone on with the cued recording, whose first stretched frame is yet to be handed.
    bool m_handoverAhead = false;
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
    // The worker comes back to this thread to be deleted here.
    std::promise<void> shutDown;
    send([&shutDown, home = thread()](PlaybackWorker& w) {
        w.shutdown();
        w.moveToThread(home);
        shutDown.set_value();
    });
    shutDown.get_future().wait();
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

// Commands go to the audio thread through a queue of our own rather than
// as Qt's queued calls, whose hand-over happens inside Qt, out of sight of
// ThreadSanitizer; an event with nothing in it wakes the thread to run them.
void Playback::send(std::function<void(PlaybackWorker&)> command)
{
    {
        std::lock_guard lock(m_commandsMutex);
        m_commands.push_back(std::move(command));
    }
    QCoreApplication::postEvent(m_worker, new QEvent(QEvent::User));
}

std::vector<std::function<void(PlaybackWorker&)>> Playback::takeCommands()
{
    std::lock_guard lock(m_commandsMutex);
    return std::exchange(m_commands, {});
}

quint64 Playback::expect(State state, qint64 heard, bool newRecording, bool repeating)
{
    std::lock_guard lock(m_mutex);
    const int handovers = newRecording ? 0 : m_snapshot.handovers;
    const int passesHeard = m_snapshot.passesHeard;
    m_snapshot = Snapshot{};
    m_snapshot.handovers = handovers;
    m_snapshot.repeating = repeating;
    m_snapshot.passesHeard = repeating ? passesHeard : 0;
    m_snapshot.state = state;
    m_snapshot.heard = m_snapshot.written = heard;
    m_snapshot.stamp = std::chrono::steady_clock::now();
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
    m_cued.reset();
    {
        std::lock_guard lock(m_mutex);
        m_rate = decoder ? decoder->format().sampleRate : 0;
    }
    const quint64 seq = expect(decoder ? State::Stopped : State::Empty, 0, true);
    send([seq, decoder](PlaybackWorker& w) { w.load(seq, decoder); });
}

void Playback::cue(std::shared_ptr<Decoder> decoder, qint64 from)
{
    m_cued = decoder;
    send([decoder, from](PlaybackWorker& w) { w.cue(decoder, from); });
}

int Playback::handovers() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.handovers;
}

void Playback::adoptCued()
{
    if (m_cued)
        m_decoder = std::exchange(m_cued, nullptr);
}

void Playback::unload()
{
    m_decoder.reset();
    m_cued.reset();
    const quint64 seq = expect(State::Empty, 0, true);
    send([seq](PlaybackWorker& w) { w.unload(seq); });
}

void Playback::play(qint64 from, qint64 to)
{
    if (!m_decoder)
        return;
    const qint64 start = std::max<qint64>(0, from);
    const quint64 seq = expect(State::Playing, start);
    send([seq, start, to](PlaybackWorker& w) { w.play(seq, start, to, false); });
}

void Playback::repeat(qint64 from, qint64 to)
{
    if (!m_decoder)
        return;
    const qint64 start = std::max<qint64>(0, from);
    const quint64 seq = expect(State::Playing, start, false, true);
    {
        std::lock_guard lock(m_mutex);
        m_snapshot.passesHeard = 0;
    }
    send([seq, start, to](PlaybackWorker& w) { w.play(seq, start, std::max(start, to), true); });
}

void Playback::repeat(qint64 from, qint64 to, qint64 startAt, int passesDone)
{
    if (!m_decoder)
        return;
    const qint64 start = std::max<qint64>(0, from);
    const qint64 end = std::max(start, to);
    const qint64 first = startAt > start && startAt < end ? startAt : start;
    const quint64 seq = expect(State::Playing, first, false, true);
    {
        std::lock_guard lock(m_mutex);
        m_snapshot.passesHeard = passesDone;
    }
    send([seq, start, end, first, passesDone](PlaybackWorker& w) { w.play(seq, start, end, true, first, passesDone); });
}

void Playback::moveRepeat(qint64 from, qint64 to)
{
    if (!m_decoder)
        return;
    const qint64 start = std::max<qint64>(0, from);
    const qint64 end = std::max(start, to);
    send([start, end](PlaybackWorker& w) { w.moveRepeat(0, start, end); });
}

qint64 Playback::markInPause(qint64 heard) const
{
    return m_decoder ? m_decoder->pauses().markInPause(heard) : heard;
}

void Playback::setRepeatPlan(int pauseMs, int passes)
{
    send([pauseMs, passes](PlaybackWorker& w) { w.setRepeatPlan(pauseMs, passes); });
}

bool Playback::isRepeating() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.repeating;
}

int Playback::passesHeard() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.passesHeard;
}

void Playback::pause()
{
    const State now = state();
    const quint64 seq = expect(now == State::Playing ? State::Paused : now, position(), false, isRepeating());
    send([seq](PlaybackWorker& w) { w.pause(seq); });
}

void Playback::resume()
{
    const State now = state();
    const quint64 seq = expect(now == State::Paused ? State::Playing : now, position(), false, isRepeating());
    send([seq](PlaybackWorker& w) { w.resume(seq); });
}

void Playback::seek(qint64 frame)
{
    if (!m_decoder)
        return;
    const qint64 target = std::max<qint64>(0, frame);
    const quint64 seq = expect(state(), target);
    send([seq, target](PlaybackWorker& w) { w.seek(seq, target); });
}

void Playback::stop()
{
    const State now = state();
    const quint64 seq = expect(now == State::Empty ? now : State::Stopped, position());
    send([seq](PlaybackWorker& w) { w.stop(seq); });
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
    // Between the audio thread's updates the listener moves on at the sample
    // rate, and back to the start of a repeated stretch at its end.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.stamp).count();
    const qint64 on = s.heard + qint64(elapsed * m_rate * s.percent / 100);
    if (s.loopTo >= 0) {
        const qint64 pass = s.loopTo - s.loopFrom;
        if (pass <= 0)
            return s.loopFrom;
        // With a pause after each pass the listener rests at the end until told otherwise.
        if (s.pauseAfterPass)
            return std::min(on, s.loopTo);
        return on < s.loopTo ? on : s.loopFrom + (on - s.loopTo) % pass;
    }
    // The end of a play is reached only when the audio thread says it.
    return std::min(on, std::max(s.heard, s.written - 1));
}

qint64 Playback::length() const
{
    return m_decoder ? m_decoder->length() : 0;
}

AudioFormat Playback::format() const
{
    return m_decoder ? m_decoder->format() : AudioFormat{};
}

void Playback::setSpeed(int percent)
{
    send([percent](PlaybackWorker& w) { w.setSpeed(percent); });
}
