#pragma once

#include "MediaControls.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class AudioOutput;
class Decoder;
class Playback;

// The wave-file device as the engine drives it: open, close and play with the
// properties FileName, From and To, positions and length in whole
// milliseconds, and a periodic status update while a file is open.
//
// play() returns at once; the device plays From..To (or to the end), stops
// exactly at To and then reports Position = To; at the end of the file
// Position = Length. A status update also comes the moment a play stops. A
// closed device reports Position -1, which no mark of the repeat loop can equal.
//
// A cued file follows the one played to its end without a gap: once the
// last frame is heard the device reports Position = Length as ever, and the
// close, open and play From the cued place that follow take up the file
// already sounding instead of starting it again.
class WaveDevice : public QObject, public WaveControl {
    Q_OBJECT
public:
    explicit WaveDevice(std::unique_ptr<AudioOutput> output, QObject* parent = nullptr);
    ~WaveDevice() override;

    void open() override;
    void close() override;
    void play() override;
    void setFileName(const QString& path) override { m_fileName = path; }
    QString FileName() const { return m_fileName; }
    void setFrom(qint64 ms) override { m_from = ms; }
    void setTo(qint64 ms) override { m_to = ms; }
    void cue(const QString& path, qint64 fromMs) override;
    void setSpeed(int percent) override;
    void setRepeatPlan(int pauseMs, int passes) override;
    void repeatStretch(qint64 startAtMs, int passesHeard) override;
    bool isRepeating() const override;
    int passesHeard() const override;
    void moveStretch(qint64 fromMs, qint64 toMs) override;
    qint64 markInPause(qint64 heardMs) const override;

    qint64 Length() const override;
    qint64 Position() const override;
    bool isOpen() const { return m_open; }
    // Why the last open failed, in plain Chinese words; empty after a good one.
    QString errorText() const override { return m_error; }

    static constexpr int kStatusIntervalMs = 100;

signals:
    void StatusUpdate();
    // The file could not be opened (emitted by the call that opened it; errorText() holds the reason).
    void openFailed(const QString& path, const QString& reason);
    // Decoding gave up part way through a damaged file; playing ended there.
    void decodingFailed(const QString& path, const QString& reason);
    // The sound device is missing or went away; the device plays on silently.
    void soundUnavailable(const QString& reason);

private:
    struct FileState {
        QString path; // absolute
        qint64 size = 0;
        QDateTime modified;
        static FileState of(const QString& path);
        bool operator==(const FileState&) const = default;
    };

    std::shared_ptr<Decoder> reusableDecoder() const;
    // The file played to its end and the cued one sounds in its place.
    bool followedOn() const;

    std::unique_ptr<Playback> m_playback;
    std::shared_ptr<Decoder> m_decoder; // the file opened last, and how it was then
    FileState m_decoderFile;
    struct {
        std::shared_ptr<Decoder> decoder;
        FileState file;
        qint64 from = 0; // frame
    } m_cued;
    int m_handoversSeen = 0;
    qint64 m_takenUpFrom = -1; // Open took up the cued file, playing from this frame
    QTimer m_statusTimer;
    QString m_fileName;
    QString m_error;
    qint64 m_from = 0;
    qint64 m_to = -1;
    bool m_open = false;
};
