#pragma once

#include "MediaControls.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class AudioOutput;
class Decoder;
class Playback;

// The streaming player as the engine drives it: a source, play, stop, pause,
// position and length in milliseconds, and seek.
//
// Play after pause resumes where it paused; a seek while playing goes on
// playing from the target (a negative target is 0, one past the end ends the
// clip); the length may read 0 until it is known; once the clip has played
// to its end, and after stop, the position reads 0. The end is said at once
// (ended()), and a repeated stretch is looped here, on the audio thread, so
// that each pass ends on its mark and the next follows without a gap. A
// cued source follows one played to its end without a gap: once the last
// frame is heard the position reads 0 as ever, and playing the cued source
// then takes it up as it sounds. A cue is for the next play: given before
// it, it follows the source that play starts or takes up.
class StreamPlayer : public QObject, public StreamControl {
    Q_OBJECT
public:
    explicit StreamPlayer(std::unique_ptr<AudioOutput> output, QObject* parent = nullptr);
    ~StreamPlayer() override;

    void setSource(const QString& path) override;
    void cue(const QString& path) override;
    QString source() const { return m_source; }
    void play() override;
    void stop() override;
    void pause() override;
    void seek(qint64 ms) override;
    void repeat(qint64 fromMs, qint64 toMs) override;
    void setSpeed(int percent) override;
    void setRepeatPlan(int pauseMs, int passes) override;
    bool isRepeating() const override;
    void moveRepeat(qint64 fromMs, qint64 toMs) override;
    qint64 markInPause(qint64 heardMs) const override;
    qint64 position() const override;
    qint64 length() const override;
    // Why the last play could not open the source; empty after a good one.
    QString errorText() const override { return m_error; }

signals:
    // The recording has played to its end: the listener has heard its last frame.
    void ended();
    // The file could not be opened (emitted by the call that opened it; errorText() holds the reason).
    void openFailed(const QString& path, const QString& reason);
    // Decoding gave up part way through a damaged file; playing ended there.
    void decodingFailed(const QString& path, const QString& reason);
    void soundUnavailable(const QString& reason);

private:
    // The file played to its end and the cued one sounds in its place.
    bool followedOn() const;
    void passOnCue();
    // A file as it is on disk: one replaced or deleted since is opened anew.
    struct FileState {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        static FileState of(const QString& path);
        bool operator==(const FileState&) const = default;
    };

    std::unique_ptr<Playback> m_playback;
    QString m_source;
    // The source the playback holds (empty path when none), as it was on
    // disk, so that a file replaced or deleted since is opened anew by the
    // next play and never plays what is gone.
    FileState m_loaded;
    FileState m_following; // the one the playback goes on with at its end
    // Cued for the next play.
    FileState m_cued;
    std::shared_ptr<Decoder> m_cuedDecoder;
    int m_handoversSeen = 0;
    QString m_error;
};
