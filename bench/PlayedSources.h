#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The recordings a player plays, decoded straight through on the timeline
// that player plays them on (interleaved stereo, 44100 Hz), so that what a
// sound server's pipe sink recorded can be located in them. A failure ends
// the run (BenchFailure).
namespace PlayedSources {

struct BenchFailure {
    QString what;
};

// mpv's options that make it play the sink's own format, s16 44100 stereo.
extern const QStringList kMpvFormat;

// By our decoder.
std::vector<qint16> ours(const QString& path);
// By mpv, written to `raw` on the way.
std::vector<qint16> mpv(const QString& path, const QString& raw);

} // namespace PlayedSources
