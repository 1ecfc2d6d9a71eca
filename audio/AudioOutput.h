#pragma once

#include "AudioFormat.h"

#include <QString>

// Where decoded sound goes. Playback uses an output from its audio thread
// only, so implementations need no locking of their own.
//
// Three kinds stand side by side: the sound device, a clock that consumes
// sound in real time where no device exists, and a capture that records
// every frame for tests and benchmarks.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Gets ready for sound of `format`; false with a reason when it cannot.
    virtual bool start(const AudioFormat& format, QString* error) = 0;
    virtual void stop() = 0;

    // How many bytes write() takes now.
    virtual qint64 bytesFree() = 0;
    virtual qint64 write(const char* data, qint64 bytes) = 0;
    // Frames written but not yet heard.
    virtual qint64 queuedFrames() = 0;
    // Forgets what is queued: after a seek or a loop restart the listener
    // must not hear the old place.
    virtual void drop() = 0;
    // Stops the sound as soon as the output can stop it and forgets the
    // rest, for a pause; returns how many of the frames written since the
    // last drop the listener will have heard by then, which is where the
    // sound is to go on.
    virtual qint64 halt() = 0;
    // No more sound follows until the next drop(): whatever is queued is to
    // be played to its last frame, however little is left.
    virtual void drain() {}

    // False for an output that takes sound as fast as it is fed.
    virtual bool isRealTime() const { return true; }
    // Non-empty once the output has failed while playing (a device gone).
    virtual QString failure() { return {}; }
};
