#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

class Dialogs;
class PlayerView;
class StreamControl;
class WaveControl;

// The player's state and its eight operations. Each operation runs the wave
// variant when PlayerKind is 1 and the streaming variant otherwise; the
// status texts, lamps, button configurations and focus moves are the same
// for both, and they are what make the space bar mean "repeat" while a
// recording plays, "continue" while paused and "play" after a stop.
//
// The engine owns every field of the player; the window only shows them.
class Engine : public QObject {
    Q_OBJECT
public:
    Engine(PlayerView& view, WaveControl& wave, StreamControl& stream, Dialogs& dialogs, QObject* parent = nullptr);

    // Fields, under their names. Positions are milliseconds.
    int PlayerKind = 1;
    double SegmentStart = 1.0;
    double SegmentEnd = 1.0;
    double PausePos = 0;
    bool Reopening = false;
    int RepeatState = 0;
    int RealPhase = 0;
    // Slots 1 to 15 (slot 0 unused): the recordings of the current list, then "end".
    std::array<QString, 16> PlayList;
    int PlayListNext = 1;

    void StartPlay();
    void StopPlay();
    void PausePlay();
    void ContinuePlay();
    void ToggleRepeat();
    void SkipToEnd();
    void SkipForward();
    void SkipBack();

    // The wave device's periodic status update: position display, and the
    // next recording of a list once the current one has ended.
    void FollowWave();
    // The wave repeat loop (600 ms).
    void RestartWaveStretch();
    // Streaming position display and end of file (100 ms).
    void FollowStream();
    // The streaming player has played its recording to the end: the end of
    // file is handled now rather than at the next display tick.
    void StreamEnded();

    // Opening a recording or a list starts over: no loop or display timer runs on.
    void StopTimers();
    // Starts the next entry of the list; false, with nothing changed, when
    // the end marker comes next.
    bool AdvancePlayList();

    // A recording could not be opened or decoded: the learner is told, and a
    // list goes on with its next entry.
    void ReportPlaybackFailure(const QString& path, const QString& reason);
    // The sound device is missing or gone; said once, playback goes on silently.
    void ReportSoundUnavailable(const QString& reason);

    QTimer Timer1;
    QTimer Timer2;

    // Button configurations after the operations.
    enum class Buttons { Play, ResumedPlay, RepeatEntered, RepeatResumed, Paused, Stopped };

private:
    void StartPlayWave();
    void StartPlayStream();
    void StopPlayWave();
    void StopPlayStream();
    void PausePlayWave();
    void PausePlayStream();
    void ContinuePlayWave();
    void ContinuePlayStream();
    void ToggleRepeatWave();
    void ToggleRepeatStream();
    void SkipToEndWave();
    void SkipToEndStream();
    void SkipForwardWave();
    void SkipForwardStream();
    void SkipBackWave();
    void SkipBackStream();

    // Closes and reopens the wave device on the current file; false (and the
    // learner told) when the file cannot be opened.
    bool ReopenWave(bool fullOpen);
    bool ResumeWaveAtSegmentEnd();
    void PlayWaveFromSegmentEnd();
    bool PlayWaveStretch(double from, bool fullOpen);
    void JumpWave(double target);
    void JumpStream(double target);
    void ShowStopped();
    void SetButtons(Buttons configuration);
    void Show(int lamp, const QString& status);
    void SetSlider(qint64 position, qint64 length);
    bool OpenFailed(const QString& reason);
    // The end-of-file handlers move the focus, which needs an enabled window.
    template <typename F> void WithWindowEnabled(F operation);

    PlayerView& m_view;
    WaveControl& m_wave;
    StreamControl& m_stream;
    Dialogs& m_dialogs;
    bool m_toldNoSound = false;
};
