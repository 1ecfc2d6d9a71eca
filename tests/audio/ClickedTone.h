#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// A recording that says which of its moments is heard, however fast it is
// played with its pitch kept: a steady 440 Hz tone, and over it a short
// click every 100 ms, each at a pitch of its own. A click's onset stays
// sharp through a time stretch and its pitch names it, so the clicks found
// in what was heard give the moment of the source heard at any frame near
// them; the tone says whether the pitch was kept and whether the sound
// broke off. Both channels carry the same sound, 16-bit interleaved.
namespace ClickedTone {

constexpr double kToneHz = 440;
constexpr int kToneAmplitude = 6000;
constexpr int kClicks = 30;
constexpr double kSeconds = 3.0;

std::vector<qint16> make(int rate);

struct Click {
    double frame; // where its onset was heard
    int index;    // which click of the source
};
// The clicks whose onset lies in [from, to) and which sound whole there
// (they end before `to`), each named by its pitch. A click named unlike
// both its neighbours (no click 100 ms of the source before or after it)
// is left out: a cut in the sound can pass for one.
std::vector<Click> locate(const std::vector<qint16>& recording, qint64 from, qint64 to, int rate);

// The source moment (seconds) heard at `frame` of sound played straight on
// at `speed` (1 for the source's own), from the clicks of `clicks` within
// 400 ms of it, whose source onsets are `onsets` (seconds, by index): each
// click says where the source was at the frame, and they are averaged, so
// that no one click, placed a little early or late by a stretch, decides it.
std::optional<double> sourceAt(const std::vector<Click>& clicks, const std::vector<double>& onsets, double frame, int rate,
                               double speed);
// The speed the clicks were heard at: the slope of a line through them.
std::optional<double> speedOf(const std::vector<Click>& clicks, const std::vector<double>& onsets, int rate);

// The tone's pitch between each two clicks (leaving out the 30 ms after a
// click, whose tail would disturb it): the pitch furthest from 440 Hz, or
// nothing without two clicks.
std::optional<double> worstToneHz(const std::vector<qint16>& recording, const std::vector<Click>& clicks, int rate);

// Runs of at least `minFrames` frames in [from, to) where the tone is near
// silent (under a tenth of its amplitude): where it was not heard.
struct Hole {
    qint64 at;
    qint64 frames;
};
std::vector<Hole> holes(const std::vector<qint16>& recording, qint64 from, qint64 to, qint64 minFrames);

} // namespace ClickedTone
