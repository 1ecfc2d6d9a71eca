#pragma once

#include <QString>
#include <QtGlobal>

// The two players as the engine sees them. WaveDevice and StreamPlayer
// implement them with real sound; the engine's tests drive fakes.
//
// Calls are fire-and-forget, as the engine expects, except that a file that
// cannot be opened leaves its reason in errorText() right after the call that
// opened it, so that the learner can be told.
class WaveControl {
public:
    virtual ~WaveControl() = default;
    // Opens the file named by setFileName; From and To start over (the whole file).
    virtual void open() = 0;
    // Stops playing and forgets the file; Position reads -1 until the next open.
    virtual void close() = 0;
    // Plays From..To (to the end when To is unset) and returns at once.
    virtual void play() = 0;
    virtual void setFileName(const QString& path) = 0;
    virtual void setFrom(qint64 ms) = 0;
    virtual void setTo(qint64 ms) = 0;
    // The file likely to be opened and played from `fromMs` when the one
    // playing ends: it is made ready to follow without a gap.
    virtual void cue(const QString& path, qint64 fromMs) = 0;
    // Listening speed in hundredths (100 is the recording's own speed), for
    // what plays now and what is opened next; the pitch stays as recorded.
    virtual void setSpeed(int percent) = 0;
    // How the passes of repeatStretch follow each other: `pauseMs` of
    // silence after each, as heard, and after `passes` passes (0: no limit)
    // play goes on from To to the end by itself.
    virtual void setRepeatPlan(int pauseMs, int passes) = 0;
    // Plays From..To again and again by the plan, the first pass from
    // `startAtMs` (From when outside the stretch), `passesHeard` passes
    // counted as heard already.
    virtual void repeatStretch(qint64 startAtMs, int passesHeard) = 0;
    // Whether repeatStretch is still looping, and the passes heard to their end.
    virtual bool isRepeating() const = 0;
    virtual int passesHeard() const = 0;
    // Moves the marks of repeatStretch's loop for the passes after the one under way.
    virtual void moveStretch(qint64 fromMs, qint64 toMs) = 0;
    // The middle of a pause of speech near `heardMs` (see PausesInSpeech),
    // from the open file's decoded sound; `heardMs` where there is none.
    virtual qint64 markInPause(qint64 heardMs) const = 0;
    virtual qint64 Length() const = 0;
    virtual qint64 Position() const = 0;
    virtual QString errorText() const = 0;
};

class StreamControl {
public:
    virtual ~StreamControl() = default;
    virtual void setSource(const QString& path) = 0;
    // The source likely to be played from its start when the one playing
    // ends: it is made ready to follow without a gap.
    virtual void cue(const QString& path) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 ms) = 0;
    // Plays the stretch [fromMs, toMs) again and again from now on, each pass
    // straight after the one before, until the next seek, play or stop.
    virtual void repeat(qint64 fromMs, qint64 toMs) = 0;
    // As WaveControl::setSpeed.
    virtual void setSpeed(int percent) = 0;
    // As WaveControl::setRepeatPlan, for repeat().
    virtual void setRepeatPlan(int pauseMs, int passes) = 0;
    // Whether a repeat is still looping (playing or paused in it).
    virtual bool isRepeating() const = 0;
    // Moves the marks of the repeat for the passes after the one under way.
    virtual void moveRepeat(qint64 fromMs, qint64 toMs) = 0;
    // As WaveControl::markInPause.
    virtual qint64 markInPause(qint64 heardMs) const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 length() const = 0;
    virtual QString errorText() const = 0;
};
