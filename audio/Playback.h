#pragma once

#include "AudioFormat.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class AudioOutput;
class Decoder;
class PlaybackWorker;

// Plays a Decoder into an AudioOutput on an audio thread of its own.
//
// The calling (GUI) thread sends commands and reads state, position and
// length without waiting for the audio thread: a busy window never makes the
// sound stutter, and a slow disk never freezes the window. Right after a
// command, the state and position already read as the command will leave them.
//
// Positions are frames on the decoder's timeline; the position is what the
// listener hears: the frame of the recording that the output is playing now,
// found from what was handed to it and what it still holds. Slower or faster
// (setSpeed), the sound goes through a TimeStretch, and positions are still
// the recording's frames.
class Playback : public QObject {
    Q_OBJECT
public:
    enum class State { Empty, Stopped, Playing, Paused, Finished };

    explicit Playback(std::unique_ptr<AudioOutput> output, QObject* parent = nullptr);
    ~Playback() override;

    void load(std::shared_ptr<Decoder> decoder);
    void unload();
    // Plays [from, to); to < 0 plays to the end of the recording. Playing
    // stops exactly at `to`, and the position then reads `to`.
    void play(qint64 from, qint64 to = -1);
    // Plays [from, to) again and again, starting now: each pass follows the
    // one before it straight on, from its first frame to the one before
    // `to`. A stretch that reaches the end of the recording ends there, as
    // a play does. Any other command ends the repeat.
    void repeat(qint64 from, qint64 to);
    // As repeat(), the first pass starting at `startAt` (inside the stretch)
    // and `passesDone` passes counted as heard already (see setRepeatPlan).
    void repeat(qint64 from, qint64 to, qint64 startAt, int passesDone);
    // How the passes of a repeat follow each other, for every repeat from
    // now on: `pauseMs` of silence after each pass, timed in frames handed
    // to the output, so that it lasts exactly that long as heard; and,
    // when `passes` > 0, after that many passes (and the pause) the play
    // goes on from the stretch's end to the end of the recording, as a
    // play() from there would. 0 and 0 repeat as repeat() always has.
    void setRepeatPlan(int pauseMs, int passes);
    // Whether a repeat is going on (playing or paused in it), and how many
    // of its passes have been heard to their end.
    bool isRepeating() const;
    int passesHeard() const;
    // Moves the marks of the repeat going on to [from, to): the pass under
    // way ends where it would have, and the passes after it, and a play
    // going on after the last, take the new marks.
    void moveRepeat(qint64 from, qint64 to);
    // The frame where a mark taken at `heard` lands in a pause of speech
    // of the loaded recording (see PausesInSpeech); `heard` when none.
    qint64 markInPause(qint64 heard) const;
    // The recording to go on with, from frame `from`, when the one playing
    // ends on its own (played to its end, not stopped at a `to` nor
    // repeating): it follows in the same output, without a gap. Given after
    // load() and before play(), so that it is there however soon the end is
    // read. The end of the one before is said (finished()) once its last
    // frame is heard, and handovers() counts up; adoptCued() then makes it
    // the one loaded.
    void cue(std::shared_ptr<Decoder> decoder, qint64 from);
    int handovers() const;
    void adoptCued();
    void pause();
    void resume();
    // Keeps playing (or paused) from `frame`; at or past the end the play finishes.
    void seek(qint64 frame);
    void stop();
    // Plays at `percent` hundredths of the recording's own speed, the pitch
    // kept: from the frame being heard on, and in every play after.
    void setSpeed(int percent);

    State state() const;
    qint64 position() const;
    qint64 length() const;
    AudioFormat format() const;

signals:
    // The play reached its `to` or the end of the recording, and the
    // listener has heard its last frame.
    void finished();
    // Decoding gave up on a damaged file.
    void failed(const QString& reason);
    // The sound device could not be opened, or went away; playback goes on
    // silently through a clock output, so positions and loops still work.
    void outputFailed(const QString& reason);

private:
    friend class PlaybackWorker;
    struct Snapshot {
        State state = State::Empty;
        qint64 heard = 0;
        qint64 written = 0; // extrapolation stays below this
        bool moving = false;
        // While repeating, the listener goes from loopTo back to loopFrom.
        qint64 loopFrom = 0;
        qint64 loopTo = -1;
        int handovers = 0;
        int percent = 100; // the speed the listener hears
        bool repeating = false;
        bool pauseAfterPass = false; // the listener rests at loopTo between passes
        int passesHeard = 0;
        std::chrono::steady_clock::time_point stamp;
    };
    // Hands a command to the audio thread; commands run in the order sent.
    void send(std::function<void(PlaybackWorker&)> command);
    std::vector<std::function<void(PlaybackWorker&)>> takeCommands();
    // Records what a command will lead to and returns its sequence number.
    quint64 expect(State state, qint64 heard, bool newRecording = false, bool repeating = false);
    // The worker's view, taken only when no command is still on its way.
    void publish(quint64 applied, const Snapshot& snapshot);

    // The window's thread alone. The worker is made and deleted there and
    // lives on the audio thread in between; the window's thread only posts to it.
    QThread m_thread;
    PlaybackWorker* m_worker = nullptr;
    // The window's copies; the audio thread gets its own through the commands.
    std::shared_ptr<Decoder> m_decoder;
    std::shared_ptr<Decoder> m_cued;

    // Appended to by the window's thread, taken by the audio thread, under m_commandsMutex.
    std::mutex m_commandsMutex;
    std::vector<std::function<void(PlaybackWorker&)>> m_commands;

    // Everything below is under m_mutex.
    mutable std::mutex m_mutex;
    Snapshot m_snapshot; // set by both: expect() on the window's thread, publish() on the audio thread
    quint64 m_issued = 0;  // counted up by the window's thread, compared by the audio thread
    quint64 m_applied = 0; // the audio thread alone
    int m_rate = 0;        // the window's thread alone (load(), position())
};
