#pragma once

#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

// What a listener heard of the repeat loop slower and faster, from a sink's
// recording of a ClickedTone played: the passes of the loop are found by
// repeating bit for bit, and the clicks in them tell which moment of the
// source was heard when.
namespace SlowRepeatWitness {

// What the learner did, as the sink frames (from the start of the
// recording) heard at those moments, and the stretch the loop repeats.
struct Moments {
    qint64 repeatPressed; // the press that made the mark
    qint64 speedChanged;  // the speed set while repeating
    qint64 paused;        // inside the loop, after the change
    qint64 leftPressed;   // the press that left the loop
    double segmentStartMs;
    double segmentEndMs;
};

struct Heard {
    QStringList faults;
    double markErrorMs = NAN;          // the mark minus the source heard at the press
    std::vector<double> passErrorsMs;  // a pass at each speed: its length minus the stretch over the speed
    double worstPitchPercent = 0;      // how far from 440 Hz the tone was heard, at worst
    double changeErrorMs = NAN;        // the first source heard after the change of speed, minus the one heard at it
    double resumeErrorMs = NAN;        // the same for the pause
    double leaveErrorMs = NAN;         // the first source heard after leaving the loop, minus the mark
    std::vector<double> speedsHeard;   // after the change, after the pause, after leaving
    // The mark, and where the sound went on after the change and the pause:
    // figures that rest on when the press or the change was made, and so on
    // the server's timing and the program's replies. A busy machine can
    // throw one of them off (as a reply from the server comes late); past
    // 30 ms it is a fault here, and the caller holds them to 10 ms.
    std::vector<double> timingErrorsMs;
    QString summary() const;
};

// Measures a recording at `rate` of the loop at `speed` (hundredths), set
// to `other` while repeating and back while paused: passes at each speed
// the same frames as each other and as long as the stretch over the speed,
// the tone whole and at 440 Hz, and the sound after the mark, the change,
// the pause and leaving from where it should be. `onsets` are the clicks'
// onsets in the recording played (seconds); `wave` says the wave device
// played it, which leaves silence between passes.
Heard measure(const std::vector<qint16>& recording, int rate, const std::vector<double>& onsets, const Moments& at,
              int speed, int other, bool wave);

} // namespace SlowRepeatWitness
